// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// A scripted run of the real program, for end-to-end tests and the screenshot of the README.
// MOVENA_SCRIPT holds steps "milliseconds action [argument]" separated by ';', timed from start:
//   command N      run menu command N
//   key NAME       press a key in the focused window, or in an open drop-down list (Return,
//                  Escape, Tab, Space, Up, Down, PageUp, PageDown, Home, End, 1..8, L, R, V)
//   focus NAME     give the keyboard focus to the main window's control of that object name
//                  (selector9001 .. selector9008, slider9401 .. slider9408)
//   type TEXT      type the text into the focused field, one key a character (a file name in
//                  the open dialog)
//   button TEXT    press the visible button with this text (the open dialog's first)
//   dump FILE      append the visible windows' titles, labels and fields to FILE, with the
//                  rows of their lists (columns split by tabs)
//   shot FILE [TITLE]  save a picture of the main window, or of the open window with this
//                  title, to FILE (PNG)
//   stamp FILE     append the steady clock's milliseconds to FILE (to line up with other logs)
//   accept         close the open dialog with OK
//   field N TEXT   type TEXT into control N of the open dialog, replacing what it holds
//   click N        click button N of the open dialog; in a message box 1 is OK, 2 Cancel,
//                  6 Yes, 7 No
//   pick P NAME    pick the loco NAME in panel P's selector (1..8), as from its open list
//   select N I     choose item I (from 0) of combo box N of the open dialog
//   close          close the main window
// The times count from the moment the main window is up; a time written "start+N" counts from
// the start of the program instead (to look at the splash screen). Without the variable
// nothing happens.
class ScriptedRun : public QObject {
public:
    using CommandRunner = std::function<void(int)>;
    using MainWindowFinder = std::function<QWidget*()>;

    ScriptedRun(CommandRunner runCommand, MainWindowFinder mainWindow, QObject* parent = nullptr);

    enum class Phase { ProgramStart, MainWindowUp };

    // Reads MOVENA_SCRIPT and arms one timer for each step of the phase; false when the script
    // does not parse.
    bool StartFromEnvironment(Phase phase);
    bool Start(const QString& script, Phase phase);

private:
    void Run(const QString& action, const QString& argument);
    void Dump(const QString& file);
    void PressButton(const QString& text);
    void TypeIntoField(QWidget* dialog, const QString& argument);
    void ClickButton(QWidget* dialog, int id);
    void PickLoco(const QString& argument);
    void SelectItem(QWidget* dialog, const QString& argument);

    CommandRunner runCommand_;
    MainWindowFinder mainWindow_;
};
