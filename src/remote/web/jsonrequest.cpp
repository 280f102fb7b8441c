// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonrequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace {

using Kind = JsonRequest::Kind;
using Method = JsonRequest::Method;

struct TypeName {
    const char* Name;
    Kind Type;
};
constexpr TypeName Types[] = {
    {"hello", Kind::Hello},       {"ping", Kind::Ping},         {"goodbye", Kind::Goodbye},
    {"roster", Kind::Roster},     {"panel", Kind::Panel},       {"throttle", Kind::Throttle},
    {"stopAll", Kind::StopAll},
};

struct MethodName {
    const char* Name;
    Method Verb;
};
constexpr MethodName Methods[] = {
    {"get", Method::Get},       {"post", Method::Post}, {"put", Method::Put},
    {"delete", Method::Delete}, {"list", Method::List},
};

// Reads the fields of one message; the first fault found is kept and ends the reading.
class FieldReader {
public:
    FieldReader(const QJsonObject& data, JsonError& error) : data_(data), error_(error) {}

    bool Failed() const { return failed_; }

    // An integer within [low, high]; absent stays absent. A number with a fraction, or one
    // outside the range, is refused rather than rounded or clamped: a script that sends it
    // has a fault of its own and should hear of it.
    std::optional<int> Integer(const char* key, int low, int high) {
        const QJsonValue value = data_.value(QLatin1String(key));
        if (value.isUndefined() || failed_) return std::nullopt;
        if (!value.isDouble()) return Fail(key, "muss eine ganze Zahl sein"), std::nullopt;
        const double number = value.toDouble();
        if (std::floor(number) != number) {
            return Fail(key, "muss eine ganze Zahl sein"), std::nullopt;
        }
        if (number < low || number > high) {
            return Fail(key, QString("muss zwischen %1 und %2 liegen").arg(low).arg(high)),
                   std::nullopt;
        }
        return static_cast<int>(number);
    }

    std::optional<double> Fraction(const char* key) {
        const QJsonValue value = data_.value(QLatin1String(key));
        if (value.isUndefined() || failed_) return std::nullopt;
        if (!value.isDouble()) return Fail(key, "muss eine Zahl sein"), std::nullopt;
        const double number = value.toDouble();
        if (!(number >= 0.0 && number <= 1.0)) {
            return Fail(key, "muss zwischen 0 und 1 liegen"), std::nullopt;
        }
        return number;
    }

    std::optional<bool> Flag(const char* key) {
        const QJsonValue value = data_.value(QLatin1String(key));
        if (value.isUndefined() || failed_) return std::nullopt;
        if (!value.isBool()) return Fail(key, "muss true oder false sein"), std::nullopt;
        return value.toBool();
    }

    bool Present(const char* key) const { return data_.contains(QLatin1String(key)); }

    QString Text(const char* key, int maxLength) {
        const QJsonValue value = data_.value(QLatin1String(key));
        if (value.isUndefined() || failed_) return {};
        const QString text = value.toString();
        if (!value.isString() || text.isEmpty() || text.size() > maxLength) {
            Fail(key, QString("muss ein Text von 1 bis %1 Zeichen sein").arg(maxLength));
            return {};
        }
        return text;
    }

    void Fail(const char* key, const QString& what) {
        if (failed_) return;
        failed_ = true;
        error_.Code = JsonCode::BadRequest;
        error_.Message = QString("\"%1\" %2.").arg(QLatin1String(key), what);
    }

private:
    const QJsonObject& data_;
    JsonError& error_;
    bool failed_ = false;
};

JsonError Refused(int code, const QString& message, const QJsonValue& id) {
    return JsonError{code, message, id};
}

// Which methods each type has; the first is the one taken when the message names none.
bool MethodAllowed(Kind type, Method verb) {
    switch (type) {
        case Kind::Hello:
        case Kind::Ping:
        case Kind::Goodbye:
            return true;  // carried no meaning in the shape this follows; any is taken
        case Kind::Roster:
            return verb == Method::Get || verb == Method::List;
        case Kind::Panel:
            return verb != Method::Delete;
        case Kind::Throttle:
            return verb != Method::List;
        case Kind::StopAll:
            return verb == Method::Post || verb == Method::Put || verb == Method::Get;
    }
    return false;
}

Method DefaultMethod(Kind type) {
    switch (type) {
        case Kind::Throttle:
        case Kind::StopAll:
            return Method::Post;  // a throttle or stop message acts unless it says otherwise
        default:
            return Method::Get;
    }
}

void ReadPanelFields(FieldReader& fields, JsonRequest& request) {
    const std::optional<int> panel =
        fields.Integer("panel", JsonRequest::FirstPanel, JsonRequest::LastPanel);
    if (panel) request.Panel = *panel - JsonRequest::FirstPanel;
    if (request.Verb != Method::Post && request.Verb != Method::Put) return;
    request.Address =
        fields.Integer("address", JsonRequest::FirstAddress, JsonRequest::LastAddress);
    request.Step = fields.Integer("step", 0, JsonRequest::MaxStep);
    request.Forward = fields.Flag("forward");
    request.Light = fields.Flag("light");
}

void ReadThrottleFields(FieldReader& fields, JsonRequest& request) {
    request.Name = fields.Text("name", JsonRequest::MaxNameLength);
    request.Address =
        fields.Integer("address", JsonRequest::FirstAddress, JsonRequest::LastAddress);
    request.Speed = fields.Fraction("speed");
    request.Step = fields.Integer("step", 0, JsonRequest::MaxStep);
    request.Forward = fields.Flag("forward");
    request.Light = fields.Flag("F0");
    // The value of "release" carries nothing (null in the shape this follows).
    request.Release = fields.Present("release") || request.Verb == Method::Delete;
}

}  // namespace

JsonParse ParseJsonRequest(const QByteArray& text) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    const QJsonValue noId(QJsonValue::Undefined);
    if (parseError.error != QJsonParseError::NoError) {
        return Refused(JsonCode::BadRequest, "Die Nachricht ist kein gültiges JSON.", noId);
    }
    if (!document.isObject()) {
        return Refused(JsonCode::BadRequest, "Eine Nachricht ist ein JSON-Objekt.", noId);
    }
    const QJsonObject message = document.object();

    JsonRequest request;
    request.Id = message.value(QLatin1String("id"));

    const QJsonValue typeValue = message.value(QLatin1String("type"));
    if (!typeValue.isString()) {
        return Refused(JsonCode::BadRequest, "\"type\" fehlt oder ist kein Text.", request.Id);
    }
    const QString typeName = typeValue.toString();
    bool known = false;
    for (const TypeName& entry : Types) {
        if (typeName == QLatin1String(entry.Name)) {
            request.Type = entry.Type;
            known = true;
        }
    }
    if (!known) {
        return Refused(JsonCode::NotFound, "Unbekannter Typ \"" + typeName.left(40) + "\".",
                       request.Id);
    }

    request.Verb = DefaultMethod(request.Type);
    const QJsonValue methodValue = message.value(QLatin1String("method"));
    if (!methodValue.isUndefined()) {
        bool knownMethod = false;
        for (const MethodName& entry : Methods) {
            if (methodValue.isString() && methodValue.toString() == QLatin1String(entry.Name)) {
                request.Verb = entry.Verb;
                knownMethod = true;
            }
        }
        if (!knownMethod) {
            return Refused(JsonCode::BadRequest,
                           "\"method\" ist eines von get, post, put, delete, list.", request.Id);
        }
    }
    if (!MethodAllowed(request.Type, request.Verb)) {
        return Refused(JsonCode::NotAllowed,
                       "\"" + typeName + "\" kennt diese Methode nicht.", request.Id);
    }

    const QJsonValue dataValue = message.value(QLatin1String("data"));
    if (!dataValue.isUndefined() && !dataValue.isNull() && !dataValue.isObject()) {
        return Refused(JsonCode::BadRequest, "\"data\" ist ein JSON-Objekt.", request.Id);
    }
    const QJsonObject data = dataValue.toObject();

    JsonError error;
    error.Id = request.Id;
    FieldReader fields(data, error);
    switch (request.Type) {
        case Kind::Panel:
            ReadPanelFields(fields, request);
            if (fields.Failed()) return error;
            if (request.Verb == Method::Post || request.Verb == Method::Put) {
                if (request.Panel < 0) fields.Fail("panel", "fehlt");
                else if (request.ChangesNothing())
                    return Refused(JsonCode::BadRequest,
                                   "Nichts zu tun: address, step, forward oder light fehlt.",
                                   request.Id);
            }
            break;
        case Kind::Throttle:
            ReadThrottleFields(fields, request);
            if (fields.Failed()) return error;
            if (request.Name.isEmpty()) fields.Fail("name", "fehlt");
            else if (request.Speed && request.Step)
                return Refused(JsonCode::BadRequest, "Entweder \"speed\" oder \"step\", nicht beide.",
                               request.Id);
            break;
        default:
            break;
    }
    if (fields.Failed()) return error;
    return request;
}
