/*
 * Checks that a transport wrapped for logging still passes reports through and appends one JSON
 * line for each report sent or received. The tests wrap a RecordingTransport whose record they
 * share, exchange reports through the wrapper, then compare the log file and the record with what
 * went in. Times come from a clock passed to wrap(), scripted where exact lines are compared. A
 * log that cannot be opened makes wrap() fail, whereas a later write error goes to a
 * ReportLogError and leaves the reports flowing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "device/logging_transport.h"
#include "support/recording_transport.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::Bytes;
using test::RecordingTransport;
using test::ReportRecord;

class ReportLogTest : public testing::Test {
  protected:
    // Called while the wrapper is still alive, so a line must have reached the file by the time
    // the send or read returns; one held in a buffer would be missing.
    std::string logText() const { return test::readFile(path_); }

    // A clock that starts at 0 and advances by the given steps on each reading.
    ReportLogClock steppingClock(std::vector<std::chrono::microseconds> readings) {
        // Starting an hour after the epoch shows that the log holds the difference from the start
        // and not the raw clock value. The readings are offsets from that start, not from each
        // other: 1500us and then 2'000'001us are logged as 1500 and 2000001.
        const auto start = std::chrono::steady_clock::time_point{} + 1h;
        // The position is shared because a std::function may be copied, and each copy must go on
        // in the same list. One reading too many makes at() throw.
        auto next = std::make_shared<std::size_t>(0);
        return ReportLogClock{start,
                              [start, readings, next] { return start + readings.at((*next)++); }};
    }

    test::TempDir dir_;
    // Built from dir_, which therefore has to be declared before it.
    std::string path_ = (dir_ / "reports.jsonl").string();
    // Kept by the test as well, since the transport that uses it is moved into the wrapper.
    std::shared_ptr<ReportRecord> record_ = std::make_shared<ReportRecord>();
};

TEST_F(ReportLogTest, WritesOneLinePerReportInBothDirections) {
    record_->inputReports.push_back(Bytes{0x06, 0xF1, 0x80, 0, 0, 0, 0, 0xAB});
    auto wrapped = LoggingTransport::wrap(std::make_unique<RecordingTransport>(record_), path_,
                                          steppingClock({1500us, 2'000'001us}));
    ASSERT_TRUE(wrapped) << wrapped.message();
    auto transport = std::move(wrapped).value();

    const Bytes feature{0x07, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_TRUE(transport->sendFeatureReport(feature));
    Bytes input;
    EXPECT_EQ(transport->readInputReport(input), ReadResult::Report);
    // Nothing delivered: nothing logged.
    EXPECT_EQ(transport->readInputReport(input), ReadResult::Gone);

    EXPECT_EQ(logText(),
              "{\"t_us\": 1500, \"dir\": \"feature\", \"data\": \"07100100000000ff\"}\n"
              "{\"t_us\": 2000001, \"dir\": \"input\", \"data\": \"06f18000000000ab\"}\n");
    // The mouse's side received the same bytes that were logged.
    EXPECT_EQ(record_->take(), std::vector<Bytes>{feature});
    EXPECT_EQ(input, (Bytes{0x06, 0xF1, 0x80, 0, 0, 0, 0, 0xAB}));
}

// The accepted report carries the time 5, the first reading: the refused one used up no clock
// reading. Had it done so, the line would say 9.
TEST_F(ReportLogTest, ARefusedFeatureReportIsNotLogged) {
    auto wrapped = LoggingTransport::wrap(std::make_unique<RecordingTransport>(record_), path_,
                                          steppingClock({5us, 9us}));
    ASSERT_TRUE(wrapped) << wrapped.message();
    auto transport = std::move(wrapped).value();
    record_->refuseFeatureReports = true;
    EXPECT_FALSE(transport->sendFeatureReport(Bytes{0x07, 0x10}));
    record_->refuseFeatureReports = false;
    EXPECT_TRUE(transport->sendFeatureReport(Bytes{0x07, 0x20}));
    EXPECT_EQ(logText(), "{\"t_us\": 5, \"dir\": \"feature\", \"data\": \"0720\"}\n");
}

TEST_F(ReportLogTest, AppendsToAnExistingLog) {
    // The temporary stream closes at the end of this statement, so the line is in the file before
    // the log is opened.
    std::ofstream(path_) << "earlier line\n";
    auto wrapped = LoggingTransport::wrap(std::make_unique<RecordingTransport>(record_), path_,
                                          steppingClock({7us}));
    ASSERT_TRUE(wrapped) << wrapped.message();
    auto transport = std::move(wrapped).value();
    EXPECT_TRUE(transport->sendFeatureReport(Bytes{0x07, 0x20}));
    EXPECT_EQ(logText(), "earlier line\n{\"t_us\": 7, \"dir\": \"feature\", \"data\": \"0720\"}\n");
}

// The parent folder does not exist, so opening fails; the message must name the path.
TEST_F(ReportLogTest, UnwritableLogIsAnError) {
    const auto wrapped = LoggingTransport::wrap(std::make_unique<RecordingTransport>(record_),
                                                (dir_ / "missing" / "log").string());
    EXPECT_FALSE(wrapped);
    EXPECT_NE(wrapped.message().find("missing/log"), std::string::npos);
}

// A FIFO without a reader would block the open, one with a reader a full pipe's write; a device
// takes the lines as its own data. Each is refused at once; /dev/null and /dev/full are taken.
TEST_F(ReportLogTest, OnlyARegularFileOrTheNullDevicesAreALog) {
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path readFifo = dir_ / "read-fifo";
    ASSERT_EQ(::mkfifo(readFifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open with no writer present. With this reader in place even a
    // non-blocking open for writing would succeed, so the FIFO has to be refused for its type.
    const int reader = ::open(readFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fs::create_directory(dir_ / "folder");
    // The link is judged by what it points to, so it is refused like the device itself.
    fs::create_symlink("/dev/zero", dir_ / "zero-link");
    const struct {
        fs::path path;
        bool taken;
    } cases[] = {
        {fifo, false},
        {readFifo, false},
        {dir_ / "folder", false},
        {"/dev/zero", false},
        {dir_ / "zero-link", false},
        {"/dev/null", true},
        {"/dev/full", true},
        {path_, true},
    };
    // path_ does not exist yet at this point; taking it means creating the file.
    for (const auto& c : cases) {
        const auto wrapped =
            LoggingTransport::wrap(std::make_unique<RecordingTransport>(record_), c.path.string());
        EXPECT_EQ(wrapped.ok(), c.taken) << c.path << ": " << wrapped.message();
        if (!c.taken) {
            EXPECT_NE(wrapped.message().find(c.path.string() + " is not a regular file"),
                      std::string::npos)
                << wrapped.message();
        }
    }
    char byte = 0;
    // With no data and no writer left, a read gives 0. A stray line would give 1, and a writer
    // still holding the FIFO open would give -1.
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing went into the FIFO";
    ::close(reader);
}

TEST_F(ReportLogTest, AFailedWriteIsReportedOnceAndStopsTheLogButNotTheMouse) {
    auto errors = std::make_shared<ReportLogError>();
    std::vector<std::string> heard;
    // Set before wrapping, so an error during the opening would be heard too.
    errors->setListener([&](const Status& error) { heard.push_back(error.message()); });
    auto wrapped = LoggingTransport::wrap(std::make_unique<RecordingTransport>(record_),
                                          "/dev/full", {}, errors);
    ASSERT_TRUE(wrapped) << wrapped.message();
    auto transport = std::move(wrapped).value();
    EXPECT_TRUE(errors->get().ok());

    const Bytes feature{0x07, 0x10, 0x01, 0x01};
    // /dev/full opens normally and fails on write with ENOSPC. This send meets that failure and
    // still succeeds; the next one must bring no second message.
    EXPECT_TRUE(transport->sendFeatureReport(feature));
    EXPECT_TRUE(transport->sendFeatureReport(feature));

    EXPECT_EQ(record_->take(), (std::vector<Bytes>{feature, feature}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], errors->get().message());
    EXPECT_NE(heard[0].find("/dev/full"), std::string::npos) << heard[0];
    EXPECT_NE(heard[0].find(std::strerror(ENOSPC)), std::string::npos) << heard[0];
}

// Sends and reads run at once on two threads, with the real clock. For the order to hold, taking
// the time and writing the line must not be interrupted by the other thread's line.
TEST_F(ReportLogTest, LinesOfTwoThreadsStayWholeAndInTimeOrder) {
    constexpr int kReports = 500;
    for (int i = 0; i < kReports; ++i) {
        record_->inputReports.push_back(Bytes(8, 0x66));
    }
    auto wrapped = LoggingTransport::wrap(std::make_unique<RecordingTransport>(record_), path_);
    ASSERT_TRUE(wrapped) << wrapped.message();
    auto transport = std::move(wrapped).value();
    std::thread reader([&] {
        Bytes input;
        // Ends when the 500 prepared reports are used up and the recording transport returns
        // something other than Report.
        while (transport->readInputReport(input) == ReadResult::Report) {
        }
    });
    for (int i = 0; i < kReports; ++i) {
        EXPECT_TRUE(transport->sendFeatureReport(Bytes(8, 0x77)));
    }
    // Joined before the log is read, so the reader's last lines are in it.
    reader.join();

    const std::regex line(
        R"re(\{"t_us": (\d+), "dir": "(feature|input)", "data": "(66|77){8}"\})re");
    std::istringstream lines(logText());
    std::string text;
    int count = 0;
    long long previous = -1;
    while (std::getline(lines, text)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        const long long t = std::stoll(match[1]);
        // Equal times are allowed, as two reports can fall within the same microsecond.
        EXPECT_GE(t, previous);
        previous = t;
        ++count;
    }
    // 500 reports each way make 1000 lines, so none was lost or merged.
    EXPECT_EQ(count, 2 * kReports);
}

// A default clock starts at one fixed moment for the whole program, not at its own construction.
TEST(ReportLogClockTest, CountsFromProgramStart) {
    const ReportLogClock clock;
    EXPECT_EQ(clock.start, ReportLogClock::programStartTime());
    EXPECT_LE(clock.start, std::chrono::steady_clock::now());
}

}  // namespace
}  // namespace mdx
