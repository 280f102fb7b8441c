// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <cstdint>

#include "newaddresscheck.h"

class MessageSink;
class QLineEdit;

// "Neue Lokadresse eingeben...": asks for the address of a new loco definition and keeps asking
// until it is one that may be added, or the operator cancels.
class CNewAddressDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int AddressId = 1008;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;

    // defined: the list of defined addresses, of which the first definedCount entries count.
    // addresses: the range a new definition may take.
    CNewAddressDlg(MessageSink& messages, const int32_t* defined, int definedCount,
                   QWidget* parent = nullptr,
                   const AddressRange& addresses = AddressRange::Velmora());

    // Shown in the field when the dialog opens; below 0 the field starts empty. After OK, the
    // new address.
    int EnteredAddress = -1;

    QLineEdit* AddressField() const { return field_; }

    // OK: closes only when the checks pass.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CNewAddressCheck check_;
    QLineEdit* field_;
};
