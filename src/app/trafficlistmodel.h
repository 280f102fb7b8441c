// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "exchangemeaning.h"
#include "linkexchange.h"
#include "trafficline.h"

class TrafficRecorder;

// The traffic monitor's list: the recorder's exchanges that pass the slot filter, one row each,
// in the columns of the saved text. It takes what is new only when asked (Refresh), and formats
// a row only when a view first asks for it, once, so a list nobody looks at costs nothing and
// a repaint costs no formatting.
class TrafficListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The filter that lets every exchange through.
    static constexpr int AllSlots = -1;

    TrafficListModel(const TrafficRecorder& recorder, KmhLookup kmh, QObject* parent = nullptr);

    // Takes the exchanges recorded since the last call (unless paused) and drops the rows whose
    // exchanges the ring no longer keeps. True when rows were added.
    bool Refresh();
    void SetPaused(bool paused) { paused_ = paused; }
    bool Paused() const { return paused_; }
    // Empties the list; only exchanges from now on are shown.
    void Clear();
    // AllSlots, or the slot byte (0..7) of the loco commands to show; other packets are hidden.
    void SetSlotFilter(int slot);
    int SlotFilter() const { return slotFilter_; }

    // A copy of the row's exchange as the recorder holds it now.
    LinkExchange Exchange(int row) const;
    // The rows as the saved file holds them.
    std::string SaveText() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    using RowTexts = std::array<QString, TrafficLine::ColumnCount>;

    bool Passes(const LinkExchange& exchange) const;
    void Rebuild();
    const RowTexts& Texts(int row) const;

    const TrafficRecorder& recorder_;
    KmhLookup kmh_;
    // Recorder numbers of the rows, oldest first.
    std::deque<uint64_t> rows_;
    // The rows' texts, beside rows_; a row's are empty until it is first shown.
    mutable std::deque<RowTexts> texts_;
    // Exchanges below this number are not shown (cleared); the next Refresh starts at taken_.
    uint64_t floor_ = 0;
    uint64_t taken_ = 0;
    // The newest exchange at the last Refresh: it may have been under way then, so its row is
    // formatted again at the next one, by when it has ended or is still the newest.
    uint64_t live_ = UINT64_MAX;
    bool paused_ = false;
    int slotFilter_ = AllSlots;
};
