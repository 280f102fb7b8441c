// SPDX-License-Identifier: GPL-3.0-or-later
#include "avahipublisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <mutex>

struct AvahiPublisher::State {
    std::string type;
    std::string name;
    uint16_t port = 0;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    // Read from the window thread, written from Avahi's.
    mutable std::mutex announcedLock;
    std::string announced;

    void SetAnnounced(const std::string& text) {
        const std::lock_guard<std::mutex> lock(announcedLock);
        announced = text;
    }
    void Publish(AvahiClient* c);
    void Rename();
};

namespace {
void OnGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data) {
    auto* self = static_cast<AvahiPublisher::State*>(data);
    self->group = group;
    switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->SetAnnounced(self->name);
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            self->SetAnnounced("");
            self->Rename();
            self->Publish(avahi_entry_group_get_client(group));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            self->SetAnnounced("");
            break;
        default:
            break;
    }
}

void OnClient(AvahiClient* client, AvahiClientState state, void* data) {
    auto* self = static_cast<AvahiPublisher::State*>(data);
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            self->Publish(client);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name is being settled: announce again once it runs.
            if (self->group != nullptr) avahi_entry_group_reset(self->group);
            self->SetAnnounced("");
            break;
        case AVAHI_CLIENT_FAILURE:
            // The daemon went away: the group died with the connection. NO_FAIL lets the
            // client wait for a daemon to come back.
            self->group = nullptr;
            self->SetAnnounced("");
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
    }
}
}  // namespace

void AvahiPublisher::State::Publish(AvahiClient* c) {
    if (c == nullptr) return;
    if (group == nullptr) group = avahi_entry_group_new(c, OnGroup, this);
    if (group == nullptr) return;
    if (!avahi_entry_group_is_empty(group)) return;
    const int result = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                     AvahiPublishFlags(0), name.c_str(),
                                                     type.c_str(), nullptr, nullptr, port, nullptr);
    if (result == AVAHI_ERR_COLLISION) {
        Rename();
        Publish(c);
        return;
    }
    if (result < 0) return;
    avahi_entry_group_commit(group);
}

void AvahiPublisher::State::Rename() {
    char* other = avahi_alternative_service_name(name.c_str());
    if (other != nullptr) {
        name = other;
        avahi_free(other);
    }
    if (group != nullptr) avahi_entry_group_reset(group);
}

AvahiPublisher::AvahiPublisher(std::string type, std::string name, uint16_t port)
    : state_(std::make_unique<State>()) {
    state_->type = std::move(type);
    state_->name = std::move(name);
    state_->port = port;
    state_->poll = avahi_threaded_poll_new();
    if (state_->poll == nullptr) return;
    int error = 0;
    state_->client = avahi_client_new(avahi_threaded_poll_get(state_->poll), AVAHI_CLIENT_NO_FAIL,
                                      OnClient, state_.get(), &error);
    if (state_->client == nullptr) {
        avahi_threaded_poll_free(state_->poll);
        state_->poll = nullptr;
        return;
    }
    avahi_threaded_poll_start(state_->poll);
}

AvahiPublisher::~AvahiPublisher() {
    if (state_->poll == nullptr) return;
    avahi_threaded_poll_stop(state_->poll);
    // Freeing the client withdraws its groups from the daemon.
    if (state_->client != nullptr) avahi_client_free(state_->client);
    avahi_threaded_poll_free(state_->poll);
}

std::string AvahiPublisher::AnnouncedName() const {
    const std::lock_guard<std::mutex> lock(state_->announcedLock);
    return state_->announced;
}
