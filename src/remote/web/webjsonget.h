// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include "httpanswer.h"

class JsonHub;

// GET /json/<type>: clients ask these before they open the socket. The answer is exactly what
// the socket answers to {"type": <type>} (the panels as their list), made by the same session
// code; a refusal there is the HTTP status of its code. Only types that read and change
// nothing are asked this way; any other type is 404 with a JSON error.
namespace WebJsonGet {

// The type a path asks for ("/json/roster", "/json/v5/roster", with or without a final "/");
// empty when the path is not of this form.
QByteArray TypeOfPath(const QByteArray& path);
HttpAnswer Answer(JsonHub& hub, const QByteArray& type);

}  // namespace WebJsonGet
