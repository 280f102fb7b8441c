// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficlistmodel.h"

#include <algorithm>

#include "trafficline.h"
#include "trafficrecorder.h"

namespace {
constexpr int SlotByte = 3;
}

TrafficListModel::TrafficListModel(const TrafficRecorder& recorder, KmhLookup kmh, QObject* parent)
    : QAbstractTableModel(parent), recorder_(recorder), kmh_(std::move(kmh)) {
    // Whatever the ring holds when the window opens is shown too.
    taken_ = recorder_.FirstKept();
}

bool TrafficListModel::Refresh() {
    // Rows whose exchanges the ring has overwritten go first.
    const uint64_t firstKept = recorder_.FirstKept();
    int stale = 0;
    while (stale < static_cast<int>(rows_.size()) &&
           rows_[static_cast<std::size_t>(stale)] < firstKept) {
        ++stale;
    }
    if (stale > 0) {
        beginRemoveRows(QModelIndex(), 0, stale - 1);
        rows_.erase(rows_.begin(), rows_.begin() + stale);
        texts_.erase(texts_.begin(), texts_.begin() + stale);
        endRemoveRows();
    }
    if (paused_) return false;

    // The row that was still under way shows its exchange as it is now.
    const auto live = std::lower_bound(rows_.begin(), rows_.end(), live_);
    if (live != rows_.end() && *live == live_) {
        const int row = static_cast<int>(live - rows_.begin());
        texts_[static_cast<std::size_t>(row)] = RowTexts{};
        emit dataChanged(index(row, 0), index(row, TrafficLine::ColumnCount - 1));
    }

    // Read once: the line's thread may begin the next exchange meanwhile.
    const uint64_t next = recorder_.NextNumber();
    std::vector<uint64_t> fresh;
    for (uint64_t n = std::max({taken_, firstKept, floor_}); n < next; ++n) {
        if (Passes(recorder_.At(n))) fresh.push_back(n);
    }
    taken_ = next;
    live_ = taken_ > 0 ? taken_ - 1 : UINT64_MAX;
    if (fresh.empty()) return false;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(fresh.size()) - 1);
    rows_.insert(rows_.end(), fresh.begin(), fresh.end());
    texts_.resize(rows_.size());
    endInsertRows();
    return true;
}

void TrafficListModel::Clear() {
    beginResetModel();
    rows_.clear();
    texts_.clear();
    floor_ = recorder_.NextNumber();
    taken_ = floor_;
    endResetModel();
}

void TrafficListModel::SetSlotFilter(int slot) {
    if (slot == slotFilter_) return;
    slotFilter_ = slot;
    Rebuild();
}

void TrafficListModel::Rebuild() {
    // Everything taken so far is sorted again; the ring still holds it.
    beginResetModel();
    rows_.clear();
    for (uint64_t n = std::max(recorder_.FirstKept(), floor_); n < taken_; ++n) {
        if (Passes(recorder_.At(n))) rows_.push_back(n);
    }
    texts_.assign(rows_.size(), RowTexts{});
    endResetModel();
}

bool TrafficListModel::Passes(const LinkExchange& e) const {
    if (slotFilter_ == AllSlots) return true;
    const PacketMeaning meaning = DecodePacket(e.Sent.data(), e.SentCount);
    return meaning.kind == PacketMeaning::Kind::LocoCommand && e.Sent[SlotByte] == slotFilter_;
}

LinkExchange TrafficListModel::Exchange(int row) const {
    return recorder_.At(rows_[static_cast<std::size_t>(row)]);
}

std::string TrafficListModel::SaveText() const {
    std::vector<LinkExchange> exchanges;
    exchanges.reserve(rows_.size());
    for (uint64_t n : rows_) exchanges.push_back(recorder_.At(n));
    return TrafficLine::FormatFile(exchanges, kmh_);
}

int TrafficListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TrafficListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TrafficLine::ColumnCount;
}

QVariant TrafficListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return Texts(index.row())[static_cast<std::size_t>(index.column())];
}

const TrafficListModel::RowTexts& TrafficListModel::Texts(int row) const {
    RowTexts& texts = texts_[static_cast<std::size_t>(row)];
    if (texts[0].isEmpty()) {
        for (int column = 0; column < TrafficLine::ColumnCount; ++column) {
            texts[static_cast<std::size_t>(column)] =
                QString::fromStdString(TrafficLine::Field(Exchange(row), column, kmh_));
        }
    }
    return texts;
}

QVariant TrafficListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= TrafficLine::ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromUtf8(TrafficLine::Titles()[static_cast<std::size_t>(section)]);
}
