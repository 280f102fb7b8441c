// SPDX-License-Identifier: GPL-3.0-or-later
#include "resourceregistry.h"

#include <QtCore/qglobal.h>

#include <mutex>

void RegisterMovenaResources() {
    static std::once_flag registered;
    // Q_INIT_RESOURCE must be used outside any namespace, hence the lambda at file scope.
    std::call_once(registered, [] { Q_INIT_RESOURCE(movena); });
}
