/*
 * Tests the helpers that let long work pause for other threads: a sort and a hash-map clear that
 * can yield partway, and a timer that interrupts the thread. Each test turns yielding on for its
 * own thread with setYieldIntervalOfThisThread, runs the helper, then sets the interval back to
 * zero so later tests start without it. The sort is checked row by row against std::stable_sort on
 * the same data, over sizes around kSortGivingWayRun and key counts from all equal to nearly all
 * distinct. The clear must leave the map empty and still usable, and blocking calls made while a
 * GiveWayTimer is alive must still complete whole.
 */
#include "common/cpushare.h"

#include <QtTest>

#include <random>
#include <thread>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <string>
#include <unordered_map>

using namespace vexor;

namespace {

struct Row
{
    int key = 0;
    int place = 0; // where the row stood before sorting, to see equal keys keep their order
    std::string text;
};

} // namespace

class TstCpuShare : public QObject
{
    Q_OBJECT

private slots:
    void sortMatchesStableSort_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("distinctKeys");
        QTest::addColumn<bool>("giveWay");
        QTest::newRow("empty") << 0 << 1 << true;
        QTest::newRow("one") << 1 << 1 << true;
        // The sizes step across kSortGivingWayRun by one each way, and the exact-run row sorts
        // without yielding, so both the run boundary and the unyielding path are compared.
        const int run = int(kSortGivingWayRun);
        QTest::newRow("one run less one") << run - 1 << 100 << true;
        QTest::newRow("one run") << run << 100 << false;
        QTest::newRow("one run and one") << run + 1 << 100 << true;
        QTest::newRow("three runs, the last one short") << 3 * run - 5 << 7 << true;
        QTest::newRow("many runs, all keys equal") << 20000 << 1 << true;
        QTest::newRow("many runs, few repeats") << 70001 << 60000 << true;
        QTest::newRow("many runs, not giving way") << 70001 << 30 << false;
    }
    void sortMatchesStableSort()
    {
        QFETCH(int, count);
        QFETCH(int, distinctKeys);
        QFETCH(bool, giveWay);
        // The seed depends only on the row's data, so a failing row draws the same keys on every
        // run.
        std::mt19937 random(uint32_t(count * 31 + distinctKeys));
        // With distinctKeys of 1 every key is 0, which leaves the order to stability alone; 60000
        // keys over 70001 rows make repeats rare.
        std::uniform_int_distribution<int> keys(0, distinctKeys - 1);
        std::vector<Row> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({keys(random), i, "row " + std::to_string(i)});
        std::vector<Row> expected = rows;
        const auto byKey = [](const Row &a, const Row &b) { return a.key < b.key; };
        // The expected order comes from std::stable_sort, so sortGivingWay must keep rows with
        // equal keys in their original order, not merely sort them.
        std::stable_sort(expected.begin(), expected.end(), byKey);

        // An interval of a microsecond makes every check yield, which must change nothing.
        setYieldIntervalOfThisThread(std::chrono::microseconds(giveWay ? 1 : 0));
        sortGivingWay(rows, byKey);
        setYieldIntervalOfThisThread(std::chrono::microseconds(0));

        QCOMPARE(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // All three fields are compared, so a row with the right key but the text or place of
            // another row still fails.
            if (rows[i].key != expected[i].key || rows[i].place != expected[i].place || rows[i].text != expected[i].text)
                QFAIL(qPrintable(QStringLiteral("row %1: key %2 from %3, expected key %4 from %5")
                                     .arg(i)
                                     .arg(rows[i].key)
                                     .arg(rows[i].place)
                                     .arg(expected[i].key)
                                     .arg(expected[i].place)));
        }
    }

    void clearEmptiesWhateverTheSize_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("one piece less one") << 255;
        QTest::newRow("one piece") << 256;
        QTest::newRow("many pieces") << 20001;
    }
    void clearEmptiesWhateverTheSize()
    {
        QFETCH(int, count);
        std::unordered_map<int, std::string> rows;
        for (int i = 0; i < count; ++i)
            rows.emplace(i * 7, "row " + std::to_string(i));
        setYieldIntervalOfThisThread(std::chrono::microseconds(1));
        clearGivingWay(rows);
        setYieldIntervalOfThisThread(std::chrono::microseconds(0));
        QVERIFY(rows.empty());
        rows.emplace(1, "again"); // still usable
        QCOMPARE(rows.size(), size_t(1));
    }

    // The timer interrupts the thread hundreds of times a second; what the thread waits for in
    // the meantime must still arrive whole, as if nothing had happened.
    void blockingCallsOutlastTheTimer()
    {
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        std::thread writer([&] {
            // The delay makes the read below block while the timer is already firing.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            const char text[] = "after the wait";
            QCOMPARE(write(fds[1], text, sizeof text), ssize_t(sizeof text));
        });
        char got[32] = {};
        ssize_t n = -1;
        int error = 0;
        {
            setYieldIntervalOfThisThread(std::chrono::microseconds(1));
            const GiveWayTimer timer(std::chrono::microseconds(100));
            n = read(fds[0], got, sizeof got);
            // errno is saved at once, before the later calls in this block can overwrite it, for
            // the failure message.
            error = errno;
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // A sleep cut short by the timer would end early; the check demands the full 20 ms.
            QVERIFY(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(20));
            setYieldIntervalOfThisThread(std::chrono::microseconds(0));
        }
        // The timer is gone by here; joining before closing keeps the writer from writing to a
        // closed descriptor.
        writer.join();
        close(fds[0]);
        close(fds[1]);
        QVERIFY2(n > 0, qPrintable(QStringLiteral("read failed: %1").arg(QString::fromLocal8Bit(strerror(error)))));
        QCOMPARE(QByteArray(got), QByteArray("after the wait"));
    }
};

QTEST_GUILESS_MAIN(TstCpuShare)
#include "tst_cpushare.moc"
