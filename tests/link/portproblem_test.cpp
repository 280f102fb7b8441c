// SPDX-License-Identifier: GPL-3.0-or-later
#include "portproblem.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct CauseCase {
    PortStep step;
    int error;
    PortProblem problem;
};

// What each failing call at each step of opening tells the operator.
TEST(ClassifyPortFailure, EachFailureHasItsCause) {
    const CauseCase cases[] = {
        {PortStep::Open, ENOENT, PortProblem::NoSuchDevice},
        {PortStep::Open, ENODEV, PortProblem::NoSuchDevice},
        {PortStep::Open, ENXIO, PortProblem::NoSuchDevice},
        {PortStep::Open, EIO, PortProblem::NoSuchDevice},  // a COM port without its UART
        {PortStep::Open, ENOTDIR, PortProblem::NoSuchDevice},
        {PortStep::Open, EACCES, PortProblem::NoPermission},
        {PortStep::Open, EPERM, PortProblem::NoPermission},
        {PortStep::Open, EBUSY, PortProblem::InUse},  // claimed by another program
        {PortStep::Open, EISDIR, PortProblem::NotSerial},
        {PortStep::Open, EMFILE, PortProblem::Other},
        {PortStep::Terminal, ENOTTY, PortProblem::NotSerial},  // a plain file, /dev/null
        {PortStep::Terminal, EINVAL, PortProblem::NotSerial},
        {PortStep::Terminal, EIO, PortProblem::NoSuchDevice},
        {PortStep::Lock, EWOULDBLOCK, PortProblem::InUse},
        {PortStep::Lock, ENOLCK, PortProblem::Other},
        {PortStep::Settings, EINVAL, PortProblem::BaudRate},
        {PortStep::Settings, 0, PortProblem::BaudRate},  // the driver set another rate
        {PortStep::Settings, EIO, PortProblem::NoSuchDevice},
    };
    for (const CauseCase& c : cases) {
        EXPECT_EQ(ClassifyPortFailure(c.step, c.error), c.problem)
            << "step " << static_cast<int>(c.step) << " errno " << c.error;
    }
}

struct TextCase {
    PortFailure failure;
    const char* text;
};

TEST(PortFailureText, SaysWhatIsWrongInPlainGerman) {
    const TextCase cases[] = {
        {{PortProblem::None, 0, 0, ""}, ""},
        {{PortProblem::NoSuchDevice, ENOENT, 0, ""},
         "Das Gerät /dev/ttyUSB0 gibt es nicht. Ist der Adapter eingesteckt und der Name "
         "richtig?"},
        {{PortProblem::NotSerial, ENOTTY, 0, ""}, "/dev/ttyUSB0 ist keine serielle Schnittstelle."},
        {{PortProblem::NoPermission, EACCES, 0, ""},
         "Keine Berechtigung für /dev/ttyUSB0: Ihr Benutzer braucht die Gruppe dialout (danach "
         "ab- und wieder anmelden)."},
        {{PortProblem::NoPermission, EACCES, 0, "uucp"},
         "Keine Berechtigung für /dev/ttyUSB0: Ihr Benutzer braucht die Gruppe uucp (danach "
         "ab- und wieder anmelden)."},
        {{PortProblem::InUse, EWOULDBLOCK, 4711, ""},
         "/dev/ttyUSB0 wird schon von einem anderen Programm benutzt (Prozess 4711)."},
        {{PortProblem::InUse, EBUSY, 0, ""},
         "/dev/ttyUSB0 wird schon von einem anderen Programm benutzt."},
        {{PortProblem::BaudRate, 0, 0, ""},
         "Die Baudrate 14400 wird von /dev/ttyUSB0 nicht unterstützt."},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(PortFailureText(c.failure, "/dev/ttyUSB0", 14400), c.text);
    }
    // Anything else still names the device and what the system said.
    const std::string other =
        PortFailureText({PortProblem::Other, EMFILE, 0, ""}, "/dev/ttyUSB0", 9600);
    EXPECT_EQ(other.rfind("/dev/ttyUSB0 lässt sich nicht öffnen (", 0), 0u) << other;
}

}  // namespace
