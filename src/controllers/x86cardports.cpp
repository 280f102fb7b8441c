// SPDX-License-Identifier: GPL-3.0-or-later
#include "x86cardports.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define MOVENA_HAS_PORT_IO 1
#endif

namespace {
constexpr int PortCount = 65536;
// ioperm reaches only the first 1024 ports; above them the whole port space must be opened.
constexpr int IopermLimit = 0x400;
constexpr int FullPortAccess = 3;
}  // namespace

X86CardPorts::X86CardPorts() : access_(PortCount, Access::Untried) {}

bool X86CardPorts::Granted(uint16_t port) {
    if (access_[port] == Access::Untried) {
        bool granted = false;
#ifdef MOVENA_HAS_PORT_IO
        granted = port < IopermLimit ? ioperm(port, 1, 1) == 0 : iopl(FullPortAccess) == 0;
#endif
        access_[port] = granted ? Access::Granted : Access::Refused;
    }
    return access_[port] == Access::Granted;
}

bool X86CardPorts::Reach(uint16_t first, int count) {
    bool all = true;
    for (int i = 0; i < count; ++i) all = Granted(static_cast<uint16_t>(first + i)) && all;
    return all;
}

uint8_t X86CardPorts::In(uint16_t port) {
    if (!Granted(port)) return 0xFF;
#ifdef MOVENA_HAS_PORT_IO
    return inb(port);
#else
    return 0xFF;
#endif
}

void X86CardPorts::Out(uint16_t port, uint8_t value) {
    if (!Granted(port)) return;
#ifdef MOVENA_HAS_PORT_IO
    outb(value, port);
#else
    (void)value;
#endif
}
