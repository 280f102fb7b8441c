// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonrequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

using Kind = JsonRequest::Kind;
using Method = JsonRequest::Method;

struct TypeName {
    const char* Name;
    Kind Type;
};
// "version" asks for what the greeting tells, as clients that ask before they greet do.
constexpr TypeName Types[] = {
    {"hello", Kind::Hello},       {"version", Kind::Hello},     {"ping", Kind::Ping},
    {"goodbye", Kind::Goodbye},
    {"roster", Kind::Roster},     {"power", Kind::Power},       {"panel", Kind::Panel},
    {"throttle", Kind::Throttle}, {"stopAll", Kind::StopAll},
};

// The type of the older list forms {"type": "list", "list": <type>} and {"list": <type>}.
constexpr const char* ListType = "list";

struct MethodName {
    const char* Name;
    Method Verb;
};
constexpr MethodName Methods[] = {
    {"get", Method::Get},       {"post", Method::Post}, {"put", Method::Put},
    {"delete", Method::Delete}, {"list", Method::List},
};

// The speed that asks for an emergency stop.
constexpr double EmergencyStopSpeed = -1.0;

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

    // A fraction 0..1, or -1 for the emergency stop (told apart by the caller).
    std::optional<double> Speed(const char* key) {
        const QJsonValue value = data_.value(QLatin1String(key));
        if (value.isUndefined() || failed_) return std::nullopt;
        if (!value.isDouble()) return Fail(key, "muss eine Zahl sein"), std::nullopt;
        const double number = value.toDouble();
        if (!(number >= 0.0 && number <= 1.0) && number != EmergencyStopSpeed) {
            return Fail(key, "muss zwischen 0 und 1 liegen (oder -1 für den Nothalt)"),
                   std::nullopt;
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
    const QJsonObject& Data() const { return data_; }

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
bool MethodAllowed(Kind type, Method verb, const JsonStation& station) {
    switch (type) {
        case Kind::Hello:
        case Kind::Ping:
        case Kind::Goodbye:
            return true;  // carried no meaning in the shape this follows; any is taken
        case Kind::Roster:
            return verb == Method::Get || verb == Method::List;
        case Kind::Power:
            return verb == Method::Get || verb == Method::List ||
                   (station.SwitchesPower && (verb == Method::Post || verb == Method::Put));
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

// The refusal of a method a type does not have; for power it says why.
JsonError MethodRefused(Kind type, Method verb, const QString& typeName, const QJsonValue& id) {
    if (type == Kind::Power && (verb == Method::Post || verb == Method::Put)) {
        return Refused(JsonCode::NotAllowed,
                       "Der Fahrstrom lässt sich hier nicht schalten: diese Zentrale hat keinen "
                       "Befehl dafür und meldet ihn nicht (Zustand 0, unbekannt).",
                       id);
    }
    return Refused(JsonCode::NotAllowed, "\"" + typeName + "\" kennt diese Methode nicht.", id);
}

// The function keys the station does not carry ("F1", "F28", "F29", …), beside the light. A
// message that names one is refused whole, so a client never believes a function switched.
QStringList MissingFunctions(const QJsonObject& data, int highestFunction) {
    static const QRegularExpression function(QStringLiteral("^F[0-9]+$"));
    QStringList missing;
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!function.match(it.key()).hasMatch()) continue;
        bool number = false;
        const int n = it.key().mid(1).toInt(&number);
        // Only the plain spelling counts ("F01" is no function of any loco).
        const bool carried = number && n >= 0 && n <= highestFunction &&
                             it.key() == QString("F%1").arg(n);
        if (!carried && it.key() != QLatin1String(JsonRequest::LightFunction)) {
            missing.push_back(it.key().left(8));
        }
    }
    return missing;
}

// Refuses the message whole when it names a function the station does not carry.
bool RefuseMissingFunctions(FieldReader& fields, int highestFunction) {
    const QStringList missing = MissingFunctions(fields.Data(), highestFunction);
    if (missing.isEmpty()) return false;
    const QString also =
        missing.size() > 1 ? " (auch " + missing.mid(1).join(", ") + ")" : QString();
    const QString carried =
        highestFunction == 0 ? QString("nur F0, das Licht")
                             : QString("die Funktionen F0 bis F%1").arg(highestFunction);
    fields.Fail(missing.front().toUtf8().constData(),
                QString("gibt es hier nicht: eine Lok hat an dieser Zentrale %1%2. Nichts wurde "
                        "geändert")
                    .arg(carried, also));
    return true;
}

// "F1"…"F<highest>" as flags; from "F0" where the light is not a field of its own.
void ReadFunctions(FieldReader& fields, JsonRequest& request, int first, int highestFunction) {
    for (int n = first; n <= highestFunction; ++n) {
        const QByteArray key = QString("F%1").arg(n).toLatin1();
        if (const std::optional<bool> on = fields.Flag(key.constData())) request.Functions[n] = *on;
    }
}

void ReadPanelFields(FieldReader& fields, JsonRequest& request, const JsonStation& station) {
    const std::optional<int> panel =
        fields.Integer("panel", JsonRequest::FirstPanel, JsonRequest::LastPanel);
    if (panel) request.Panel = *panel - JsonRequest::FirstPanel;
    if (request.Verb != Method::Post && request.Verb != Method::Put) return;
    request.Address = fields.Integer("address", station.Addresses.First, station.Addresses.Last);
    request.Step = fields.Integer("step", 0, JsonRequest::MaxStep);
    request.Forward = fields.Flag("forward");
    request.Light = fields.Flag("light");
    request.EmergencyStop = fields.Flag("stop").value_or(false);
    // A station with the light alone ignores function keys here, as any key a panel does not
    // need; one that carries functions takes them, the light as F0 among them.
    if (station.HighestFunction > 0 && !RefuseMissingFunctions(fields, station.HighestFunction)) {
        ReadFunctions(fields, request, 0, station.HighestFunction);
    }
}

void ReadPowerFields(FieldReader& fields, JsonRequest& request, const JsonStation& station) {
    // Where the station cannot switch, a get that carries a state only asks for it, as always.
    if (!station.SwitchesPower) return;
    const bool change = request.Verb == Method::Post || request.Verb == Method::Put;
    if (!change && !fields.Present("state")) return;
    const std::optional<int> state = fields.Integer("state", JsonPower::Unknown, JsonPower::Off);
    if (fields.Failed()) return;
    if (state != JsonPower::On && state != JsonPower::Off) {
        fields.Fail("state", "muss 2 (Gleisspannung ein) oder 4 (aus) sein");
        return;
    }
    request.PowerState = state;
}

// "isLongAddress" may come with an address: it must say what the address is, short (1..127)
// or long, where the station has long addresses at all; elsewhere it must be false.
void ReadLongAddressFlag(FieldReader& fields, const JsonRequest& request,
                         const AddressRange& addresses) {
    const std::optional<bool> isLong = fields.Flag("isLongAddress");
    if (!isLong) return;
    if (!addresses.HasLongAddresses()) {
        if (*isLong) {
            fields.Fail("isLongAddress", "muss false sein: diese Zentrale kennt nur kurze Adressen");
        }
        return;
    }
    if (!request.Address || *isLong == addresses.IsLong(*request.Address)) return;
    const std::string number = std::to_string(*request.Address);
    const std::string lastShort = std::to_string(addresses.LastShort);
    fields.Fail("isLongAddress",
                QString::fromStdString(*isLong ? "ist true, aber " + number +
                                                     " ist eine kurze Adresse (1 bis " +
                                                     lastShort + ")"
                                               : "ist false, aber " + number +
                                                     " ist eine lange Adresse (über " +
                                                     lastShort + ")"));
}

void ReadThrottleFields(FieldReader& fields, JsonRequest& request, const JsonStation& station) {
    if (RefuseMissingFunctions(fields, station.HighestFunction)) return;
    ReadFunctions(fields, request, 1, station.HighestFunction);
    // Clients name a throttle with "throttle" or, in the older form, "name"; both are one name.
    const QString name = fields.Text("name", JsonRequest::MaxNameLength);
    const QString throttle = fields.Text("throttle", JsonRequest::MaxNameLength);
    if (!name.isEmpty() && !throttle.isEmpty() && name != throttle) {
        fields.Fail("throttle", "nennt einen anderen Regler als \"name\"");
    }
    request.Name = name.isEmpty() ? throttle : name;
    request.Address = fields.Integer("address", station.Addresses.First, station.Addresses.Last);
    request.RosterName = fields.Text("rosterEntry", JsonRequest::MaxRosterNameLength);
    ReadLongAddressFlag(fields, request, station.Addresses);
    const std::optional<double> speed = fields.Speed("speed");
    request.EmergencyStop = speed == EmergencyStopSpeed;
    if (!request.EmergencyStop) request.Speed = speed;
    request.Step = fields.Integer("step", 0, JsonRequest::MaxStep);
    request.Forward = fields.Flag("forward");
    request.Light = fields.Flag(JsonRequest::LightFunction);
    // The value of "release" carries nothing (null in the shape this follows).
    request.Release = fields.Present("release") || request.Verb == Method::Delete;
}

// The type a message names: "type", or the list named by an older list form.
struct NamedType {
    QString Name;
    bool ListForm = false;
};

std::variant<NamedType, JsonError> TypeOf(const QJsonObject& message, const QJsonValue& id) {
    const QJsonValue typeValue = message.value(QLatin1String("type"));
    const QJsonValue listValue = message.value(QLatin1String(ListType));
    const bool listForm = typeValue == QLatin1String(ListType) ||
                          (typeValue.isUndefined() && !listValue.isUndefined());
    if (listForm) {
        if (!listValue.isString()) {
            return Refused(JsonCode::BadRequest, "\"list\" fehlt oder ist kein Text.", id);
        }
        return NamedType{listValue.toString(), true};
    }
    if (!typeValue.isString()) {
        return Refused(JsonCode::BadRequest, "\"type\" fehlt oder ist kein Text.", id);
    }
    return NamedType{typeValue.toString(), false};
}

// The method a message names: "method", or "method" inside "data" as some clients put it.
std::variant<Method, JsonError> MethodOf(const QJsonObject& message, Method fallback,
                                         const QJsonValue& id) {
    QJsonValue methodValue = message.value(QLatin1String("method"));
    if (methodValue.isUndefined()) {
        methodValue = message.value(QLatin1String("data")).toObject().value(QLatin1String("method"));
    }
    if (methodValue.isUndefined()) return fallback;
    for (const MethodName& entry : Methods) {
        if (methodValue.isString() && methodValue.toString() == QLatin1String(entry.Name)) {
            return entry.Verb;
        }
    }
    return Refused(JsonCode::BadRequest, "\"method\" ist eines von get, post, put, delete, list.",
                   id);
}

}  // namespace

JsonParse ParseJsonRequest(const QByteArray& text, const JsonStation& station) {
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

    const auto named = TypeOf(message, request.Id);
    if (const JsonError* error = std::get_if<JsonError>(&named)) return *error;
    const NamedType& type = std::get<NamedType>(named);
    bool known = false;
    for (const TypeName& entry : Types) {
        if (type.Name == QLatin1String(entry.Name)) {
            request.Type = entry.Type;
            known = true;
        }
    }
    if (!known) {
        return Refused(JsonCode::NotFound, "Unbekannter Typ \"" + type.Name.left(40) + "\".",
                       request.Id);
    }

    if (type.ListForm) {
        request.Verb = Method::List;
    } else {
        const auto method = MethodOf(message, DefaultMethod(request.Type), request.Id);
        if (const JsonError* error = std::get_if<JsonError>(&method)) return *error;
        request.Verb = std::get<Method>(method);
    }
    if (!MethodAllowed(request.Type, request.Verb, station)) {
        return MethodRefused(request.Type, request.Verb, type.Name.left(40), request.Id);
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
            ReadPanelFields(fields, request, station);
            if (fields.Failed()) return error;
            if (request.Verb == Method::Post || request.Verb == Method::Put) {
                if (request.Panel < 0) fields.Fail("panel", "fehlt");
                else if (request.ChangesNothing())
                    return Refused(JsonCode::BadRequest,
                                   station.HighestFunction > 0
                                       ? "Nichts zu tun: address, step, stop, forward, light "
                                         "oder eine Funktion fehlt."
                                       : "Nichts zu tun: address, step, stop, forward oder light "
                                         "fehlt.",
                                   request.Id);
                else if (request.EmergencyStop && request.Step)
                    return Refused(JsonCode::BadRequest, "Entweder \"stop\" oder \"step\", nicht beide.",
                                   request.Id);
            }
            break;
        case Kind::Throttle:
            ReadThrottleFields(fields, request, station);
            if (fields.Failed()) return error;
            if (request.Name.isEmpty()) fields.Fail("name", "oder \"throttle\" fehlt");
            else if ((request.Speed || request.EmergencyStop) && request.Step)
                return Refused(JsonCode::BadRequest, "Entweder \"speed\" oder \"step\", nicht beide.",
                               request.Id);
            break;
        case Kind::Power:
            ReadPowerFields(fields, request, station);
            break;
        default:
            break;
    }
    if (fields.Failed()) return error;
    return request;
}
