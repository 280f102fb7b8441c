// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "deskpanels.h"
#include "deskstatus.h"
#include "handcontrollers.h"

// What the desk reported to the status bar.
class FakeDeskStatus : public DeskStatus {
public:
    struct SlotCommand {
        int slotNumber;
        int address;
        int data;
        bool operator==(const SlotCommand&) const = default;
    };

    void SetStatusText(const std::string& text) override { texts.push_back(text); }
    void ShowSlotCommand(int slotNumber, int address, int data) override {
        slotCommands.push_back({slotNumber, address, data});
    }
    void UpdateActivity(int changes, int slot) override { activity.emplace_back(changes, slot); }
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void ShowStation(const std::string& text) override { stations.push_back(text); }

    int Toggles() const {
        int count = 0;
        for (const auto& [changes, slot] : activity) count += changes == 1 ? 1 : 0;
        return count;
    }

    std::vector<std::string> texts;
    std::vector<SlotCommand> slotCommands;
    std::vector<std::pair<int, int>> activity;
    std::vector<std::string> notices;
    std::vector<std::string> stations;
};

// What the desk asked of the panels.
class FakeDeskPanels : public DeskPanels {
public:
    void MoveSlider(int panel, int position) override { sliderMoves.emplace_back(panel, position); }
    void ClearLocoSelection(int panel) override { clearedSelections.push_back(panel); }
    void RedrawSpeedDisplay(int panel) override { redraws.push_back(panel); }
    void ShowLocoSelection(int panel, int address) override {
        shownSelections.emplace_back(panel, address);
    }
    void RefillLocoSelectors() override { ++refills; }

    std::vector<std::pair<int, int>> sliderMoves;
    std::vector<std::pair<int, int>> shownSelections;
    std::vector<int> clearedSelections;
    std::vector<int> redraws;
    int refills = 0;
};

// Gameport readings set by the test; each poll is counted with its centring flag.
class FakeGameport : public GameportThrottles {
public:
    FakeGameport() { direction.fill(1); }

    void LoadCalibration() override { ++calibrationLoads; }
    void Poll(int centred) override { polls.push_back(centred); }
    int StepReading(int axis) const override { return step[axis]; }
    int DirectionReading(int axis) const override { return direction[axis]; }
    bool AxisReadable(int axis) const override { return readable[axis]; }
    uint64_t PollsAsked() const override { return oneBehind ? polls.size() : 0; }
    uint64_t PollShown() const override {
        return oneBehind && !polls.empty() ? polls.size() - 1 : 0;
    }

    // Read one poll behind, as a gameport read on a thread of its own is.
    bool oneBehind = false;
    std::array<int, AxisCount> step{};
    std::array<bool, AxisCount> readable{true, true, true, true};
    std::array<int, AxisCount> direction{};
    int calibrationLoads = 0;
    std::vector<int> polls;
};

// Card readings set by the test; pollResult decides whether a poll succeeds.
class FakeIoCard : public IoCardThrottles {
public:
    FakeIoCard() {
        direction.fill(1);
        light.fill(1);
    }

    void LoadSettings() override { ++settingsLoads; }
    int Poll() override {
        ++polls;
        return pollResult;
    }
    int StepReading(int channel) const override { return step[channel]; }
    int DirectionReading(int channel) const override { return direction[channel]; }
    int LightReading(int channel) const override { return light[channel]; }

    std::array<int, ChannelCount> step{};
    std::array<int, ChannelCount> direction{};
    std::array<int, ChannelCount> light{};
    int pollResult = 1;
    int settingsLoads = 0;
    int polls = 0;
};
