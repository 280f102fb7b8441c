// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeyCombination>
#include <span>

// One item of the main menu, in menu order. A null text is a separator.
struct MainMenuItem {
    const char* popup;
    const char* text;
    int command;
    const char* prompt;  // shown in the message pane while the item is highlighted; may be null
};

// One key of the accelerator table; a command may have several keys.
struct MainAccelerator {
    QKeyCombination keys;
    int command;
};

std::span<const MainMenuItem> MainMenuItems();
std::span<const MainAccelerator> MainAccelerators();
