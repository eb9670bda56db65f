// Two classroom computers on one data folder: what one saves shows on the
// other's board at its next listing, without leaving the board.
#include "FakeClock.h"
#include "FakePageReader.h"
#include "FakeWebViews.h"
#include "FamilyFixture.h"
#include "RecordingDialogs.h"
#include "RecordingScreenFlow.h"
#include "RecordingShell.h"
#include "board/seisekitime1.h"
#include "frame/ProgramProfile.h"
#include "frame/SharedState.h"
#include "results/EventWait.h"
#include "results/ResultsFileStore.h"
#include "roster/ProgramInfo.h"
#include "roster/Roster.h"

#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace kavoret;

namespace {

class NoWait final : public results::EventWait {
public:
    void waitProcessingEvents(int) override {}
};

// One computer: its own shared state and results store on the family's folders.
struct Computer {
    Computer(const test::FamilyFixture& family, int student, QTime time)
        : clock(QDate(2026, 12, 11), time) {
        state = std::make_unique<SharedState>();
        progselbas::applyIdentity(state->profile);
        progselbas::applyLevels(state->profile);
        state->folders.rootFolder = family.root();
        state->folders.dataFolder = family.dataFolder();
        state->settings.schoolYearStartMonth = 4;
        state->settings.schoolNumber = QStringLiteral("1234");
        for (int level = 1; level <= 4; ++level) {
            state->criteria.targetTimes[level] = 30;
            state->criteria.minimumTimes[level] = 60;
            state->criteria.clearPoints[level] = 100;
            state->criteria.clearCounts[level] = 5;
            state->criteria.pointRates[level] = 1;
        }
        test::FakePageReader noProgramInfo;
        roster::readProgramInfo(*state, noProgramInfo);
        if (!roster::loadRoster(*state, clock.today()))
            qFatal("the roster of the test family cannot be read");
        state->student.studentNo = student;
        state->student.studentName = state->roster.names[student];
        state->student.loginTime = clock.secondsSinceMidnight();
        store = std::make_unique<results::ResultsFileStore>(*state, clock, dialogs, flow, wait);
    }

    // A finished run recorded as the drill does.
    void recordRun(int level, int seconds) {
        state->run.currentLevel = level;
        state->run.resultTime = seconds;
        store->Seisekikiroku(level);
    }

    test::FakeClock clock;
    test::RecordingDialogs dialogs;
    test::RecordingScreenFlow flow;
    NoWait wait;
    std::unique_ptr<SharedState> state;
    std::unique_ptr<results::ResultsFileStore> store;
};

} // namespace

class tst_SharedResults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runSavedOnAnotherComputerShowsAtTheNextListing();

private:
    void click(const QString& option) {
        QTest::mouseClick(board_->findChild<QRadioButton*>(option), Qt::LeftButton);
    }

    std::unique_ptr<test::FamilyFixture> family_;
    std::unique_ptr<Computer> a_;
    std::unique_ptr<Computer> b_;
    test::FakePageReader pages_;
    test::RecordingShell shell_;
    test::FakeWebViewFactory webViews_;
    std::unique_ptr<seisekitime1> board_;
};

void tst_SharedResults::init() {
    family_ = std::make_unique<test::FamilyFixture>();
    family_->writeText(roster::kRosterFileName,
                       QStringLiteral("3,2017,0,0,\"伊藤 さくら\",0,\"\",\"\"\n"
                                      "12,2014,0,0,\"佐藤 花子\",0,\"\",\"\"\n"));
    a_ = std::make_unique<Computer>(*family_, 3, QTime(10, 0));
    b_ = std::make_unique<Computer>(*family_, 12, QTime(10, 5));
}

void tst_SharedResults::cleanup() {
    board_.reset();
    b_.reset();
    a_.reset();
}

void tst_SharedResults::runSavedOnAnotherComputerShowsAtTheNextListing() {
    // Computer B's board is up, showing today's runs: none yet.
    b_->recordRun(1, 52);
    board_ = std::make_unique<seisekitime1>(
        *b_->state, seisekitime1::Services{b_->flow, b_->dialogs, *b_->store, pages_, shell_,
                                           webViews_, b_->clock});
    board_->load(QStringLiteral("全学年"));
    board_->Form_Activate();
    QVERIFY(board_->boardReady());
    click(QStringLiteral("Option1_2"));
    QCOMPARE(board_->listLines(1), QStringList{QStringLiteral("  52秒 10:05●佐藤 花子●4")});

    // Computer A saves two runs; B presses "本日のみ" again.
    a_->recordRun(1, 45);
    a_->recordRun(2, 38);
    click(QStringLiteral("Option1_2"));
    QCOMPARE(board_->listLines(1), (QStringList{QStringLiteral("  45秒 10:00③伊藤 さく③4"),
                                                QStringLiteral("  52秒 10:05●佐藤 花子●4")}));
    QCOMPARE(board_->listLines(2), QStringList{QStringLiteral("  38秒 10:00③伊藤 さく③4")});

    // And in the period list, and after another run there, at the next build.
    a_->recordRun(3, 70);
    click(QStringLiteral("Option1_3"));
    QCOMPARE(board_->listLines(3).size(), 1);
    QVERIFY(board_->listLines(3).first().contains(u"伊藤"));
    QVERIFY(b_->dialogs.messages.isEmpty());
    QVERIFY(a_->dialogs.messages.isEmpty());
}

QTEST_MAIN(tst_SharedResults)
#include "tst_sharedresults.moc"
