// SPDX-License-Identifier: GPL-3.0-or-later
#include "newaddressdlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "recordingmessagesink.h"

namespace {

const char* const Used = "Diese Lokadresse wird bereits verwendet !";
const char* const Range = "Gültige Lokadressen liegen im Bereich von 1 bis 98 !";
const char* const Empty = "Geben Sie eine gültige Lokadresse im Bereich von 1 bis 98 ein !";
const char* const NotInteger = "Bitte eine ganze Zahl eingeben.";

class NewAddressDlgTest : public ::testing::Test {
protected:
    void Open(int entered = -1, const AddressRange& range = AddressRange::Velmora()) {
        dialog = std::make_unique<CNewAddressDlg>(
            messages, defined.data(), static_cast<int>(defined.size()), nullptr, range);
        dialog->EnteredAddress = entered;
        dialog->show();
    }
    void Ok(const QString& text) {
        dialog->AddressField()->setText(text);
        dialog->findChild<QPushButton*>("control1")->click();
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& shown : messages.shown) texts.push_back(shown.text);
        return texts;
    }

    std::vector<int32_t> defined{3, 7, 12};
    RecordingMessageSink messages;
    std::unique_ptr<CNewAddressDlg> dialog;
};

struct Refusal {
    const char* text;
    std::vector<std::string> messages;
    int beeps;
};

class NewAddressRefusal : public NewAddressDlgTest,
                          public ::testing::WithParamInterface<Refusal> {};

}  // namespace

TEST_P(NewAddressRefusal, ShowsItsMessagesInOrderAndStaysOpen) {
    Open();
    Ok(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(Messages(), GetParam().messages);
    EXPECT_EQ(messages.beeps, GetParam().beeps);
    EXPECT_TRUE(dialog->isVisible());
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.title, "Movena ");
        EXPECT_EQ(shown.icon, MessageIcon::Warning);
        EXPECT_EQ(shown.buttons, MessageButtons::Ok);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NewAddressRefusal,
    ::testing::Values(Refusal{"7", {Used}, 1}, Refusal{"99", {Range}, 1}, Refusal{"0", {Range}, 1},
                      Refusal{"-3", {Range}, 1}, Refusal{"", {Empty}, 1},
                      // Not a number: the address keeps -1, so the range check follows.
                      Refusal{"abc", {NotInteger, Range}, 1},
                      Refusal{"2 0", {NotInteger, Range}, 1},
                      Refusal{"99999999999", {NotInteger, Range}, 1},
                      // Blanks only are not an empty field.
                      Refusal{"  ", {NotInteger, Range}, 1}));

TEST_F(NewAddressDlgTest, ANonNumberAfterARefusedAddressIsRefusedForThatAddressAgain) {
    Open();
    Ok("7");
    Ok("x7");
    EXPECT_EQ(Messages(), (std::vector<std::string>{Used, NotInteger, Used}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->EnteredAddress, 7);
}

// On DCC-EX a new loco takes any address from 1 to 10239, and the messages name that range.
TEST_F(NewAddressDlgTest, OnDccExANewLocoTakesAnAddressUpTo10239) {
    const std::string range = "Gültige Lokadressen liegen im Bereich von 1 bis 10239 !";
    const std::string empty = "Geben Sie eine gültige Lokadresse im Bereich von 1 bis 10239 ein !";
    defined.push_back(1234);
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    };
    const Case cases[] = {{"99", {}},        {"255", {}},        {"1235", {}},
                          {"10239", {}},     {"10240", {range}}, {"0", {range}},
                          {"1234", {Used}},  {"", {empty}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.shown.clear();
        Open(-1, AddressRange::DccEx());
        Ok(c.text);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(dialog->isVisible(), !c.messages.empty());
        if (c.messages.empty()) {
            EXPECT_EQ(dialog->EnteredAddress, std::stoi(c.text));
        }
    }
}

TEST_F(NewAddressDlgTest, AFreeAddressClosesWithOk) {
    for (const char* text : {"20", " 15 ", "+98", "1"}) {
        SCOPED_TRACE(text);
        messages.shown.clear();
        Open();
        Ok(text);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
    EXPECT_EQ(dialog->EnteredAddress, 1);
}

TEST_F(NewAddressDlgTest, OpensEmptyForMinusOneAndAbbrechenCancels) {
    Open(-1);
    EXPECT_EQ(dialog->windowTitle(), "Neue Lokadresse eingeben...");
    EXPECT_EQ(dialog->AddressField()->text(), "");
    dialog->findChild<QPushButton*>("control2")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(messages.shown.empty());

    Open(42);
    EXPECT_EQ(dialog->AddressField()->text(), "42");
}
