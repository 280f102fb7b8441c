// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedrun.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

#include "locoselector.h"
#include "trainstatusbar.h"
#include "trainview.h"

namespace {

int KeyFromName(const QString& name) {
    if (name == "Return") return Qt::Key_Return;
    if (name == "Escape") return Qt::Key_Escape;
    if (name == "Pause") return Qt::Key_Pause;
    if (name == "Tab") return Qt::Key_Tab;
    if (name == "Space") return Qt::Key_Space;
    if (name == "Up") return Qt::Key_Up;
    if (name == "Down") return Qt::Key_Down;
    if (name == "PageUp") return Qt::Key_PageUp;
    if (name == "PageDown") return Qt::Key_PageDown;
    if (name == "Home") return Qt::Key_Home;
    if (name == "End") return Qt::Key_End;
    if (name.size() == 1) return name.at(0).toUpper().unicode();
    return 0;
}

}  // namespace

ScriptedRun::ScriptedRun(CommandRunner runCommand, MainWindowFinder mainWindow, QObject* parent)
    : QObject(parent), runCommand_(std::move(runCommand)), mainWindow_(std::move(mainWindow)) {}

bool ScriptedRun::StartFromEnvironment(Phase phase) {
    const QByteArray script = qgetenv("MOVENA_SCRIPT");
    if (script.isEmpty()) return true;
    return Start(QString::fromUtf8(script), phase);
}

bool ScriptedRun::Start(const QString& script, Phase phase) {
    static const QString fromStart = "start+";
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        const QStringList words = step.trimmed().split(' ', Qt::SkipEmptyParts);
        QString time = words.value(0);
        const Phase stepPhase =
            time.startsWith(fromStart) ? Phase::ProgramStart : Phase::MainWindowUp;
        if (stepPhase == Phase::ProgramStart) time.remove(0, fromStart.size());
        bool isNumber = false;
        const int at = time.toInt(&isNumber);
        if (!isNumber || words.size() < 2) {
            std::fprintf(stderr, "MOVENA_SCRIPT: cannot read step \"%s\"\n", qPrintable(step));
            return false;
        }
        if (stepPhase != phase) continue;
        const QString action = words.at(1);
        const QString argument = words.mid(2).join(' ');
        // Precise: coarse timers may fire up to 5 % late and so swap neighbouring steps.
        QTimer::singleShot(at, Qt::PreciseTimer, this,
                           [this, action, argument] { Run(action, argument); });
    }
    return true;
}

void ScriptedRun::Run(const QString& action, const QString& argument) {
    // An open drop-down list takes the keys first, as it does for the operator.
    QWidget* target = QApplication::activePopupWidget();
    if (target != nullptr && target->focusWidget() != nullptr) target = target->focusWidget();
    if (target == nullptr) target = QApplication::activeModalWidget();
    if (target == nullptr) target = QApplication::focusWidget();
    if (target == nullptr) target = mainWindow_();

    if (action == "command") {
        runCommand_(argument.toInt());
    } else if (action == "key") {
        const int key = KeyFromName(argument);
        if (target != nullptr && key != 0) {
            const QString text = argument.size() == 1 ? argument : QString();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        }
    } else if (action == "focus") {
        QWidget* window = mainWindow_();
        QWidget* named = window != nullptr ? window->findChild<QWidget*>(argument) : nullptr;
        if (named != nullptr) named->setFocus(Qt::OtherFocusReason);
    } else if (action == "type") {
        // Into the focused field, not the dialog around it; the dialog's own focus field
        // counts even while its window is not the active one (as on a busy machine).
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* field = modal != nullptr ? modal->focusWidget() : QApplication::focusWidget();
        if (field == nullptr) field = target;
        for (const QChar character : argument) {
            if (field == nullptr) break;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(field, &press);
            QApplication::sendEvent(field, &release);
        }
    } else if (action == "button") {
        PressButton(argument);
    } else if (action == "dump") {
        Dump(argument);
    } else if (action == "shot") {
        const QString file = argument.section(' ', 0, 0);
        const QString title = argument.section(' ', 1);
        QWidget* window = mainWindow_();
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (!title.isEmpty() && candidate->isVisible() && candidate->windowTitle() == title)
                window = candidate;
        }
        if (window != nullptr) window->grab().save(file, "PNG");
    } else if (action == "stamp") {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        QFile out(argument);
        if (out.open(QIODevice::Append | QIODevice::Text)) {
            out.write(
                QByteArray::number(std::chrono::duration<double, std::milli>(now).count(), 'f', 3) +
                "\n");
        }
    } else if (action == "accept") {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->accept();
        }
    } else if (action == "field") {
        TypeIntoField(QApplication::activeModalWidget(), argument);
    } else if (action == "click") {
        ClickButton(QApplication::activeModalWidget(), argument.toInt());
    } else if (action == "pick") {
        PickLoco(argument);
    } else if (action == "select") {
        SelectItem(QApplication::activeModalWidget(), argument);
    } else if (action == "close") {
        if (QWidget* window = mainWindow_()) window->close();
    }
}

void ScriptedRun::PressButton(const QString& text) {
    QList<QWidget*> windows;
    if (QWidget* modal = QApplication::activeModalWidget()) windows << modal;
    windows << QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible()) continue;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text() == text) {
                // A dialog it opens runs its own loop, in which the next steps come due.
                button->click();
                return;
            }
        }
    }
}

void ScriptedRun::Dump(const QString& file) {
    QFile out(file);
    if (!out.open(QIODevice::Append | QIODevice::Text)) return;
    QTextStream stream(&out);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        stream << "window " << window->metaObject()->className() << " \"" << window->windowTitle()
               << "\"\n";
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible()) stream << "  label \"" << label->text() << "\"\n";
        }
        for (const QLineEdit* field : window->findChildren<QLineEdit*>()) {
            if (field->isVisible()) {
                stream << "  field " << field->objectName() << " \"" << field->text() << "\"\n";
            }
        }
        for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            const QAbstractItemModel* model = view->model();
            // A table's headers are views of the same model too; a view of another window
            // (a child window of this one) is listed with that window.
            if (!view->isVisible() || model == nullptr || view->window() != window ||
                qobject_cast<const QHeaderView*>(view))
                continue;
            for (int row = 0; row < model->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(); ++column)
                    cells << model->index(row, column).data().toString();
                stream << "  row \"" << cells.join('\t') << "\"\n";
            }
        }
        // Where the desk lies in the window and how large it is drawn, so a test can aim a
        // click at a panel from outside.
        for (const CTrainView* view : window->findChildren<CTrainView*>()) {
            const QPoint at = view->mapTo(window, QPoint(0, 0));
            stream << "  desk " << at.x() << " " << at.y() << " " << view->Scale().Factor()
                   << "\n";
        }
        for (const CTrainStatusBar* bar : window->findChildren<CTrainStatusBar*>()) {
            stream << "  status \"" << bar->StatusText() << "\"\n";
            stream << "  station \"" << bar->StationText() << "\"\n";
            if (!bar->currentMessage().isEmpty())
                stream << "  notice \"" << bar->currentMessage() << "\"\n";
            if (bar->StationSilent()) stream << "  silent\n";
            for (int slot = 0; slot < 8; ++slot) {
                stream << "  slot " << slot + 1 << " \"" << bar->SlotPaneText(slot) << "\"\n";
            }
        }
    }
}

void ScriptedRun::TypeIntoField(QWidget* dialog, const QString& argument) {
    if (dialog == nullptr) return;
    const int blank = argument.indexOf(' ');
    const QString id = blank < 0 ? argument : argument.left(blank);
    const QString text = blank < 0 ? QString() : argument.mid(blank + 1);
    auto* field = dialog->findChild<QLineEdit*>("control" + id);
    if (field == nullptr) return;
    field->setFocus(Qt::OtherFocusReason);
    // As typed: the field reports an edit, which setText would not.
    field->selectAll();
    field->insert(text);
}

void ScriptedRun::ClickButton(QWidget* dialog, int id) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        constexpr int OkId = 1, CancelId = 2, YesId = 6, NoId = 7;
        QAbstractButton* button = id == OkId       ? box->button(QMessageBox::Ok)
                                  : id == CancelId ? box->button(QMessageBox::Cancel)
                                  : id == YesId    ? box->button(QMessageBox::Yes)
                                  : id == NoId     ? box->button(QMessageBox::No)
                                                   : nullptr;
        if (button != nullptr) button->click();
        return;
    }
    if (dialog == nullptr) return;
    if (auto* button = dialog->findChild<QAbstractButton*>(QString("control%1").arg(id))) {
        button->click();
    }
}

void ScriptedRun::SelectItem(QWidget* dialog, const QString& argument) {
    if (dialog == nullptr) return;
    const QString id = argument.section(' ', 0, 0);
    if (auto* list = dialog->findChild<QComboBox*>("control" + id)) {
        list->setCurrentIndex(argument.section(' ', 1, 1).toInt());
    }
}

void ScriptedRun::PickLoco(const QString& argument) {
    QWidget* window = mainWindow_();
    const int blank = argument.indexOf(' ');
    if (window == nullptr || blank < 0) return;
    const int panel = argument.left(blank).toInt();
    const std::string name = argument.mid(blank + 1).toStdString();
    constexpr int SelectorIdBase = 9001;
    auto* selector =
        window->findChild<CLocoSelector*>(QString("selector%1").arg(SelectorIdBase + panel - 1));
    if (selector == nullptr) return;
    int position = -1;
    for (int p = 0; p < selector->LocoCount(); ++p) {
        if (selector->LocoName(p) == name) position = p;
    }
    if (position < 0) return;
    // Through the open list and its Return key, so the pick arrives as the operator's own.
    selector->setFocus(Qt::OtherFocusReason);
    selector->showPopup();
    QAbstractItemView* list = selector->view();
    list->setCurrentIndex(list->model()->index(position, 0));
    // The open list takes Return as its shortcut; where it does not, as a key press.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &shortcut);
    if (list->isVisible()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    }
}
