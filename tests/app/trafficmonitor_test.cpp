// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "commandstationlink.h"
#include "fakeserialtransport.h"
#include "manualtickclock.h"
#include "recordingmessagesink.h"
#include "tempfolder.h"
#include "trafficline.h"
#include "trafficlistmodel.h"
#include "trafficmonitorwindow.h"
#include "trafficrecorder.h"

namespace {

class TrafficMonitorTest : public ::testing::Test {
protected:
    TrafficMonitorTest() {
        link.LinkOpen = 1;
        serial.autoAnswer = '!';
    }

    void Loco(int slot, int address) {
        const uint8_t packet[] = {
            0xFF, 0xFF, 0x03, static_cast<uint8_t>(slot), static_cast<uint8_t>(address),
            0x70, 0x00};
        link.SendPaced(packet, 7);
        uint8_t answer = 0;
        link.ReceiveTimed(&answer, 1, 20);
    }
    void Version() {
        const uint8_t query[] = {0xFF, 0xFF, 0x02, 0x99, 0x99};
        link.SendPaced(query, 5);
    }
    std::vector<int> SlotsShown(const TrafficListModel& model) const {
        std::vector<int> shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const LinkExchange& e = model.Exchange(row);
            shown.push_back(e.SentCount == 7 ? e.Sent[3] : -1);
        }
        return shown;
    }

    ManualTickClock clock;
    FakeSerialTransport serial{clock};
    CommandStationLink link{serial, clock};
    TrafficRecorder recorder{link, clock};
    RecordingMessageSink messages;
};

TEST_F(TrafficMonitorTest, ListTakesWhatIsNewOnRefreshAndCanPauseClearAndFilter) {
    recorder.AddListener();
    TrafficListModel model(recorder, [](int, int step) { return step * 10; });
    Loco(0, 3);
    Loco(1, 5);
    Version();
    EXPECT_EQ(model.rowCount(), 0);  // nothing until the window asks
    EXPECT_TRUE(model.Refresh());
    EXPECT_EQ(SlotsShown(model), (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(model.index(0, TrafficLine::MeaningColumn).data().toString().toStdString(),
              "Lok: Regler 1, Adresse 3, vorwärts, Licht an, Fahrstufe 0, 0 km/h");
    EXPECT_EQ(model.index(2, TrafficLine::AnswerMeaningColumn).data().toString().toStdString(),
              "nicht abgewartet");
    EXPECT_FALSE(model.Refresh());

    model.SetPaused(true);
    Loco(1, 5);
    EXPECT_FALSE(model.Refresh());
    EXPECT_EQ(model.rowCount(), 3);
    model.SetPaused(false);
    EXPECT_TRUE(model.Refresh());  // nothing recorded meanwhile is lost
    EXPECT_EQ(SlotsShown(model), (std::vector<int>{0, 1, -1, 1}));

    model.SetSlotFilter(1);
    EXPECT_EQ(SlotsShown(model), (std::vector<int>{1, 1}));
    Loco(0, 3);
    Loco(1, 5);
    model.Refresh();
    EXPECT_EQ(SlotsShown(model), (std::vector<int>{1, 1, 1}));
    model.SetSlotFilter(TrafficListModel::AllSlots);
    EXPECT_EQ(SlotsShown(model), (std::vector<int>{0, 1, -1, 1, 0, 1}));

    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    Loco(2, 7);
    model.Refresh();
    EXPECT_EQ(SlotsShown(model), std::vector<int>{2});
    model.SetSlotFilter(TrafficListModel::AllSlots);
    EXPECT_EQ(SlotsShown(model), std::vector<int>{2});
}

TEST_F(TrafficMonitorTest, RowsGoWhenTheRingNoLongerKeepsThem) {
    recorder.AddListener();
    TrafficListModel model(recorder, {});
    Loco(0, 1);
    model.Refresh();
    for (std::size_t i = 0; i < TrafficRecorder::Capacity; ++i) Version();
    model.Refresh();
    EXPECT_EQ(static_cast<std::size_t>(model.rowCount()), TrafficRecorder::Capacity);
    EXPECT_EQ(model.Exchange(0).SentCount, 5);
}

TEST_F(TrafficMonitorTest, WindowRecordsOnlyWhileOpenAndSavesWhatItShows) {
    TempFolder folder;
    CTrafficMonitorWindow window(recorder, {}, messages);
    Loco(0, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(recorder.Recording());
    Loco(1, 2);
    serial.Queue({0x3F});
    Loco(2, 3);
    QTRY_COMPARE(window.Model().rowCount(), 2);

    const std::string path = folder.File("verkehr.txt");
    ASSERT_TRUE(window.SaveTo(QString::fromStdString(path)));
    const auto saved = TrafficLine::ParseFile(ReadBytes(path));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->size(), 2u);
    EXPECT_EQ((*saved)[0], window.Model().Exchange(0));
    EXPECT_EQ((*saved)[1].FlushedCount, 1);

    EXPECT_FALSE(window.SaveTo(QString::fromStdString(folder.File("fehlt/verkehr.txt"))));
    EXPECT_EQ(messages.shown.size(), 1u);

    QSignalSpy stop(&window, &CTrafficMonitorWindow::StopAllRequested);
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Pause);
    EXPECT_EQ(stop.count(), 2);
    EXPECT_TRUE(window.isVisible());

    window.close();
    EXPECT_FALSE(recorder.Recording());
    const uint64_t recorded = recorder.NextNumber();
    Loco(3, 4);
    EXPECT_EQ(recorder.NextNumber(), recorded);
}

// The monitor opened 1300 pixels wide: on a 1024 x 768 screen "Speichern..." lay beyond the
// screen's edge. It opens within the screen's free area now, every button on it.
TEST_F(TrafficMonitorTest, OpensWithinTheScreenWithEveryButtonOnIt) {
    CTrafficMonitorWindow window(recorder, {}, messages);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize screen = window.screen()->availableGeometry().size();
    EXPECT_LE(window.width(), std::min(screen.width(), 1024));
    EXPECT_LE(window.height(), std::min(screen.height(), 768));
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())));
    }
}

// Saved with the text filter and a name without an extension, the file had no ".txt".
TEST(TrafficMonitorSave, TheTextFilterAddsTxtToANameWithoutExtension) {
    const QString text = QString::fromUtf8(CTrafficMonitorWindow::TextFilter);
    const QString all = QString::fromUtf8(CTrafficMonitorWindow::AllFilesFilter);
    const struct {
        const char* chosen;
        const QString& filter;
        const char* saved;
    } cases[] = {
        {"/tmp/verkehr", text, "/tmp/verkehr.txt"},
        {"/tmp/verkehr.txt", text, "/tmp/verkehr.txt"},
        {"/tmp/verkehr.log", text, "/tmp/verkehr.log"},
        {"/tmp/verkehr.", text, "/tmp/verkehr.txt"},
        {"/tmp/a.b/verkehr", text, "/tmp/a.b/verkehr.txt"},
        {"/tmp/verkehr", all, "/tmp/verkehr"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTrafficMonitorWindow::SavePath(QString::fromUtf8(c.chosen), c.filter),
                  QString::fromUtf8(c.saved))
            << c.chosen;
    }
}

}  // namespace
