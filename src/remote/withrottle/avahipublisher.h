// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Announces one service on the local network by mDNS/DNS-SD through the system's Avahi daemon.
// Without a daemon nothing is announced and nothing fails; a daemon that starts later is found
// and the announcement made then. A name that another host uses already gets a number added.
// Avahi runs its own thread; the calls here may come from the window thread at any time.
class AvahiPublisher {
public:
    AvahiPublisher(std::string type, std::string name, uint16_t port);
    ~AvahiPublisher();
    AvahiPublisher(const AvahiPublisher&) = delete;
    AvahiPublisher& operator=(const AvahiPublisher&) = delete;

    // The name under which the service is announced now; empty while not announced.
    std::string AnnouncedName() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};
