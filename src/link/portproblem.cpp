// SPDX-License-Identifier: GPL-3.0-or-later
#include "portproblem.h"

#include <cerrno>
#include <cstring>

namespace {
// Debian and most of its relatives give serial devices to this group.
constexpr const char* UsualSerialGroup = "dialout";

bool DeviceMissing(int error) {
    // EIO and ENXIO at open are what a COM port without its UART, or a device being removed,
    // answers.
    return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO || error == ENOTDIR;
}
}  // namespace

PortProblem ClassifyPortFailure(PortStep step, int error) {
    switch (step) {
        case PortStep::Open:
            if (DeviceMissing(error)) return PortProblem::NoSuchDevice;
            if (error == EACCES || error == EPERM || error == EROFS)
                return PortProblem::NoPermission;
            // A terminal that another program has claimed for itself refuses a second open.
            if (error == EBUSY) return PortProblem::InUse;
            if (error == EISDIR) return PortProblem::NotSerial;
            return PortProblem::Other;
        case PortStep::Terminal:
            if (error == ENOTTY || error == EINVAL) return PortProblem::NotSerial;
            if (DeviceMissing(error)) return PortProblem::NoSuchDevice;
            return PortProblem::Other;
        case PortStep::Lock:
            if (error == EWOULDBLOCK) return PortProblem::InUse;
            return PortProblem::Other;
        case PortStep::Settings:
            if (DeviceMissing(error)) return PortProblem::NoSuchDevice;
            // A driver that cannot run at the rate refuses it or sets another one.
            return PortProblem::BaudRate;
    }
    return PortProblem::Other;
}

std::string PortFailureText(const PortFailure& failure, const std::string& device, int baud) {
    switch (failure.Problem) {
        case PortProblem::None:
            return {};
        case PortProblem::NoSuchDevice:
            return "Das Gerät " + device +
                   " gibt es nicht. Ist der Adapter eingesteckt und der Name richtig?";
        case PortProblem::NotSerial:
            return device + " ist keine serielle Schnittstelle.";
        case PortProblem::NoPermission: {
            const std::string group = failure.Group.empty() ? UsualSerialGroup : failure.Group;
            return "Keine Berechtigung für " + device + ": Ihr Benutzer braucht die Gruppe " +
                   group + " (danach ab- und wieder anmelden).";
        }
        case PortProblem::InUse: {
            std::string text = device + " wird schon von einem anderen Programm benutzt";
            if (failure.Holder > 0) text += " (Prozess " + std::to_string(failure.Holder) + ")";
            return text + ".";
        }
        case PortProblem::BaudRate:
            return "Die Baudrate " + std::to_string(baud) + " wird von " + device +
                   " nicht unterstützt.";
        case PortProblem::Other:
            break;
    }
    std::string text = device + " lässt sich nicht öffnen";
    if (failure.Error != 0) text += std::string(" (") + std::strerror(failure.Error) + ")";
    return text + ".";
}
