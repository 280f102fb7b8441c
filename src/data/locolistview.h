// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QListView>

#include "locotypesearch.h"

class CLocoSelector;

// The dropped-down list of a loco selector. Typing in it finds locos by what the items show,
// the name and the address, rather than by the hidden item texts.
class CLocoListView : public QListView {
    Q_OBJECT

public:
    explicit CLocoListView(const CLocoSelector& selector, QWidget* parent = nullptr);

    void keyboardSearch(const QString& search) override;

protected:
    // Each opening of the list starts a new search.
    void hideEvent(QHideEvent* event) override;

private:
    const CLocoSelector& selector_;
    LocoTypeSearch search_;
    QElapsedTimer clock_;
};
