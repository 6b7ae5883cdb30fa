// The hidraw backend against fake nodes: sequenced-packet socket pairs stand in for hidraw
// nodes (one read, one report), a pipe for the udev monitor.

#include "device/hidraw_transport.h"
#include "support/hid_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mdx {
namespace {

using test::Bytes;
using test::cat;
using test::kFeature7;
using test::kInput6;
using test::kMouse1;
using namespace std::chrono_literals;

// Stands in for an input node whose reports carry no ID. The input_without_report_ids case expects
// an input length of 5 from it, where the nodes built on kInput6 give 8.
const Bytes kInputNoIds = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                           0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0xC0};

// Counts removal callbacks and lets a test wait for the first.
class RemovalCounter {
  public:
    // The returned function keeps a bare pointer to this counter, so the counter must still exist
    // whenever the callback runs. It may run on another thread, hence the lock around the count.
    std::function<void()> callback() {
        return [this] {
            std::lock_guard guard(lock_);
            ++count_;
            changed_.notify_all();
        };
    }
    // Waiting on the count rather than on the notification alone means a callback that ran before
    // this call still counts. If none comes within 10 seconds the result is false, so a lost
    // callback fails the test instead of hanging it.
    bool waitForOne() {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, 10s, [this] { return count_ > 0; });
    }
    int count() {
        std::lock_guard guard(lock_);
        return count_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;
};

// The test's side of a fake udev monitor: 'r' is the removal of a watched node, anything else
// an event of another device.
class PipeMonitor : public RemovalMonitor {
  public:
    // Takes over the descriptor and closes it on destruction. The fixture therefore closes just
    // the write end itself.
    explicit PipeMonitor(int readFd) : readFd_(readFd) {}
    ~PipeMonitor() override { ::close(readFd_); }
    int fd() const override { return readFd_; }
    // Takes one byte per call, so two queued events need two calls. The pipe is a blocking one:
    // calling this before fd() is readable would wait. End of file or a failed read counts as no
    // removal.
    bool takeEvent() override {
        char event = 0;
        return ::read(readFd_, &event, 1) == 1 && event == 'r';
    }

  private:
    int readFd_;
};

// A fake node: the transport reads its end, the test writes reports into the other.
struct FakeNode {
    int transportEnd = -1;
    int testEnd = -1;

    // SOCK_SEQPACKET keeps message boundaries, so reports queued one behind the other still come
    // out one per read. A stream socket could join them or split one across two reads.
    FakeNode() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        transportEnd = fds[0];
        testEnd = fds[1];
    }
    ~FakeNode() {
        closeTestEnd();
        if (transportEnd >= 0) {
            ::close(transportEnd);
        }
    }
    // A failed ASSERT here leaves only this helper; the calling test carries on and fails at its
    // own checks.
    void deliver(const Bytes& report) const {
        ASSERT_EQ(::write(testEnd, report.data(), report.size()),
                  static_cast<ssize_t>(report.size()));
    }
    // Closing this end makes a read at the transport's end return at once with end of file instead
    // of waiting, which is how the tests make a node fail. Setting the descriptor to -1 lets the
    // destructor call this again without closing a number that may be in use elsewhere by then.
    void closeTestEnd() {
        if (testEnd >= 0) {
            ::close(testEnd);
            testEnd = -1;
        }
    }
};

// One call of the fake sender. The report is copied because the span handed to the sender does not
// own its bytes.
struct SentFeature {
    int fd;
    Bytes report;
};

// Holds one fake node, one monitor pipe and a record of what was sent. A test calls open() once,
// since that hands monitorRead_ to a PipeMonitor that closes it, and then drives the transport
// through node_ and monitorEvent().
class HidrawTransportTest : public testing::Test {
  protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        monitorRead_ = fds[0];
        monitorWrite_ = fds[1];
    }
    void TearDown() override {
        // The transport goes first, while the pipe's write end is still open. Closed the other way
        // round, the watcher would see a hangup on its monitor in the middle of every teardown. It
        // also has to go before the members its sender writes to.
        transport_.reset();
        ::close(monitorWrite_);
    }

    // A transport on one node carrying both collections.
    void open(std::size_t inputLength, bool inputHasReportIds = true) {
        // The duplicate gives the transport a descriptor of its own; the original stays with
        // node_, which closes it in its destructor. 65 is the feature report length that
        // featureReportLength() is later expected to return.
        HidrawNodes nodes{::dup(node_.transportEnd), -1, inputLength, 65, inputHasReportIds};
        // The same number in both fields is how a single node carrying both collections is
        // described.
        nodes.featureFd = nodes.inputFd;
        transport_ = std::make_unique<HidrawTransport>(
            nodes, std::make_unique<PipeMonitor>(monitorRead_),
            [this](int fd, std::span<const std::uint8_t> report) {
                // Replaces the real feature send: the call is recorded and a default Status, which
                // tests as success, is returned. A refusal seen by a test of this fixture thus
                // comes from the transport itself.
                std::lock_guard guard(sentLock_);
                sent_.push_back({fd, Bytes(report.begin(), report.end())});
                return Status();
            });
    }
    void monitorEvent(char event) { ASSERT_EQ(::write(monitorWrite_, &event, 1), 1); }

    FakeNode node_;
    int monitorRead_ = -1;
    int monitorWrite_ = -1;
    std::mutex sentLock_;
    std::vector<SentFeature> sent_;
    std::unique_ptr<HidrawTransport> transport_;
};

// All three reports are queued before the first read, so the test also shows that a read takes one
// report and leaves the others waiting.
TEST_F(HidrawTransportTest, ReadsOneReportOfTheInputLength) {
    open(8);
    node_.deliver({0x06, 0xF1, 0x01});                                // short: padded
    node_.deliver({0x06, 0xF2, 0x80, 1, 2, 3, 4, 5, 6, 7, 8});        // long: cut
    node_.deliver({0x06, 0xF3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});  // exact
    Bytes report;
    ASSERT_EQ(transport_->readInputReport(report), ReadResult::Report);
    EXPECT_EQ(report, (Bytes{0x06, 0xF1, 0x01, 0, 0, 0, 0, 0}));
    // Of the eleven bytes delivered, the first eight are kept and 6, 7, 8 are dropped. The next
    // read must begin with the third report, not with that tail.
    ASSERT_EQ(transport_->readInputReport(report), ReadResult::Report);
    EXPECT_EQ(report, (Bytes{0x06, 0xF2, 0x80, 1, 2, 3, 4, 5}));
    ASSERT_EQ(transport_->readInputReport(report), ReadResult::Report);
    EXPECT_EQ(report, (Bytes{0x06, 0xF3, 0, 0, 0, 0, 0, 0}));
}

// The input length counts the ID byte: four bytes from the node plus the leading zero make the 5
// given to open(). Readers then find the payload at offset 1 with or without report IDs.
TEST_F(HidrawTransportTest, NodeWithoutReportIdsGetsAZeroIdByte) {
    open(5, false);
    node_.deliver({0xF1, 0x80, 0x03, 0x04});
    Bytes report;
    ASSERT_EQ(transport_->readInputReport(report), ReadResult::Report);
    EXPECT_EQ(report, (Bytes{0x00, 0xF1, 0x80, 0x03, 0x04}));
}

TEST_F(HidrawTransportTest, WakeEndsOneReadWhetherBlockedOrNot) {
    open(8);
    Bytes report;
    // A wake with no read in progress must be remembered, otherwise a thread about to read would
    // miss it and block.
    transport_->wake();
    EXPECT_EQ(transport_->readInputReport(report), ReadResult::Woken);

    auto blocked = std::async(std::launch::async, [&] {
        Bytes r;
        return transport_->readInputReport(r);
    });
    // A timeout shows that the read has not returned by itself. Should the thread not have reached
    // the read yet, the test still holds, because a wake given early ends the next read, as
    // checked above.
    EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);
    transport_->wake();
    EXPECT_EQ(blocked.get(), ReadResult::Woken);

    // The wake was used up: the next read waits for the mouse again.
    node_.deliver({0x06, 0xF9, 0x01});
    EXPECT_EQ(transport_->readInputReport(report), ReadResult::Report);
}

// The report must reach the sender byte for byte, and both lengths must be those the transport was
// built with.
TEST_F(HidrawTransportTest, SendsFeaturesOnTheFeatureNode) {
    open(8);
    const Bytes report(65, 0x07);
    EXPECT_TRUE(transport_->sendFeatureReport(report));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].report, report);
    EXPECT_EQ(transport_->featureReportLength(), 65u);
    EXPECT_EQ(transport_->inputReportLength(), 8u);
}

TEST_F(HidrawTransportTest, OtherDevicesEventsChangeNothing) {
    open(8);
    RemovalCounter removals;
    transport_->setRemovalCallback(removals.callback());
    // Any byte but 'r' makes takeEvent() return false. The watcher wakes for it all the same, and
    // neither reading, sending nor the callback may be affected.
    monitorEvent('x');
    node_.deliver({0x06, 0xF1, 0x01});
    Bytes report;
    EXPECT_EQ(transport_->readInputReport(report), ReadResult::Report);
    EXPECT_TRUE(transport_->sendFeatureReport(Bytes(65, 7)));
    EXPECT_EQ(removals.count(), 0);
}

TEST_F(HidrawTransportTest, UdevRemovalIsReportedOnceAndEndsReading) {
    open(8);
    RemovalCounter removals;
    transport_->setRemovalCallback(removals.callback());
    // The read runs on its own thread because no report is ever delivered here; the removal alone
    // has to end it.
    auto blocked = std::async(std::launch::async, [&] {
        Bytes r;
        return transport_->readInputReport(r);
    });
    monitorEvent('r');
    ASSERT_TRUE(removals.waitForOne());
    EXPECT_EQ(blocked.get(), ReadResult::Gone);
    node_.closeTestEnd();  // the node fails too, as it does after an unplug
    Bytes report;
    // Gone is lasting: a later read gives it again at once rather than waiting on a dead node.
    EXPECT_EQ(transport_->readInputReport(report), ReadResult::Gone);
    // The fake sender would have accepted this report, so the refusal shows that the transport
    // stops sending once the node is gone.
    EXPECT_FALSE(transport_->sendFeatureReport(Bytes(65, 7)));
    monitorEvent('r');
    transport_.reset();  // joins the watcher: any second callback would have run by now
    EXPECT_EQ(removals.count(), 1);
}

// The removal is found by the reader here, from end of file on the node, and the monitor's event
// arrives second. Both ways of noticing must share one report, whichever comes first.
TEST_F(HidrawTransportTest, FailingReadIsReportedOnce) {
    open(8);
    RemovalCounter removals;
    transport_->setRemovalCallback(removals.callback());
    node_.closeTestEnd();
    Bytes report;
    EXPECT_EQ(transport_->readInputReport(report), ReadResult::Gone);
    ASSERT_TRUE(removals.waitForOne());
    monitorEvent('r');
    EXPECT_EQ(transport_->readInputReport(report), ReadResult::Gone);
    // Destroying the transport before counting ends the watcher, so the late 'r' can no longer add
    // a callback after the check.
    transport_.reset();
    EXPECT_EQ(removals.count(), 1);
}

// The node is lost while no callback is set. Setting one afterwards must deliver the missed
// removal, or a caller that registers late would never learn of it.
TEST_F(HidrawTransportTest, RemovalBeforeTheCallbackIsSetIsStillReported) {
    open(8);
    node_.closeTestEnd();
    Bytes report;
    EXPECT_EQ(transport_->readInputReport(report), ReadResult::Gone);
    RemovalCounter removals;
    transport_->setRemovalCallback(removals.callback());
    ASSERT_TRUE(removals.waitForOne());
    transport_.reset();
    EXPECT_EQ(removals.count(), 1);
}

// Opening: which nodes the backend picks from what enumeration finds.

class FakeEnumerator : public HidrawEnumerator {
  public:
    explicit FakeEnumerator(std::vector<HidrawNode> nodes) : nodes_(std::move(nodes)) {}
    // Checks that the opening asks for the mouse's own vendor and product IDs, then returns the
    // prepared list whatever was asked.
    std::vector<HidrawNode> findNodes(std::uint16_t vendorId, std::uint16_t productId) override {
        EXPECT_EQ(vendorId, 0x18F8);
        EXPECT_EQ(productId, 0x1286);
        return nodes_;
    }

  private:
    std::vector<HidrawNode> nodes_;
};

// One row of the table below, filled by position, so the field order matters. The last three
// fields have defaults that suit a successful opening, which lets those rows end at the empty
// problem text.
struct OpenCase {
    const char* name;
    std::vector<HidrawNode> nodes;
    // Devnodes whose open fails with openError; the others open normally.
    std::vector<std::string> unopenable;
    // Expected: the devnode reports are read from and sent to ("" = nothing opened).
    std::string inputNode;
    std::string featureNode;
    // Both lengths are compared only when a transport is expected; rows that expect a failure
    // carry 0.
    std::size_t inputLength;
    std::size_t featureLength;
    std::string problem;
    int openError = EACCES;  // errno of the nodes in unopenable
    MouseProblem::Kind kind = MouseProblem::Kind::None;
    std::string deniedNode = {};  // NoAccess: the node named
};

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenHidrawMouseTest : public testing::TestWithParam<OpenCase> {};

// Runs openHidrawMouse() with all four system hooks faked, then proves the choice of nodes by use:
// a feature report is sent and its descriptor traced back to a devnode, and an input report is
// delivered to the expected node alone.
TEST_P(OpenHidrawMouseTest, PicksTheNodeOfEachCollection) {
    const OpenCase& c = GetParam();
    std::map<std::string, std::unique_ptr<FakeNode>> fakes;
    // Filled by the fake opener, so that the descriptor the sender receives can be turned back
    // into the devnode it was opened from.
    std::map<int, std::string> devnodeOfFd;
    std::vector<std::string> opened;
    std::vector<std::string> watched;
    // Shared with the sender, which holds its own reference and so stays valid for as long as the
    // transport keeps it. The opener and the monitor hook capture locals by reference.
    auto sentTo = std::make_shared<std::vector<int>>();
    for (const HidrawNode& node : c.nodes) {
        fakes[node.devnode] = std::make_unique<FakeNode>();
    }
    HidrawSystem system{std::make_unique<FakeEnumerator>(c.nodes),
                        [&](const std::string& devnode) {
                            // Recorded before the refusal, so failed attempts would be listed too.
                            opened.push_back(devnode);
                            if (std::ranges::find(c.unopenable, devnode) != c.unopenable.end()) {
                                // Fails the way open(2) does, with -1 and the reason in errno; the
                                // opening builds its problem text and kind from that reason.
                                errno = c.openError;
                                return -1;
                            }
                            const int fd = ::dup(fakes.at(devnode)->transportEnd);
                            devnodeOfFd[fd] = devnode;
                            return fd;
                        },
                        [sentTo](int fd, std::span<const std::uint8_t>) {
                            sentTo->push_back(fd);
                            return Status();
                        },
                        [&](std::vector<std::string> devnodes) -> std::unique_ptr<RemovalMonitor> {
                            watched = devnodes;
                            // No monitor at all: the rows that succeed also show that a transport
                            // is still delivered and works without one.
                            return nullptr;
                        }};
    MouseOpening mouse = openHidrawMouse(std::move(system));
    EXPECT_EQ(mouse.problem.text, c.problem);
    EXPECT_EQ(mouse.problem.kind, c.kind);
    EXPECT_EQ(mouse.problem.node, c.deniedNode);
    if (c.inputNode.empty()) {
        EXPECT_FALSE(mouse.transport);
        return;
    }
    ASSERT_TRUE(mouse.transport);
    auto transport = std::move(mouse.transport);
    EXPECT_EQ(transport->inputReportLength(), c.inputLength);
    EXPECT_EQ(transport->featureReportLength(), c.featureLength);

    EXPECT_TRUE(transport->sendFeatureReport(Bytes(c.featureLength, 7)));
    ASSERT_EQ(sentTo->size(), 1u);
    EXPECT_EQ(devnodeOfFd.at(sentTo->front()), c.featureNode);

    // The other fake nodes stay silent, so a transport reading from the wrong one would wait here
    // instead of returning a report.
    fakes.at(c.inputNode)->deliver({0x06, 0xF1});
    Bytes report;
    EXPECT_EQ(transport->readInputReport(report), ReadResult::Report);

    // Input first, then feature, and a shared node just once. In two_nodes_feature_first this
    // gives hidraw3, hidraw1, although enumeration lists them the other way round, and the mouse
    // node hidraw2 is neither opened nor watched.
    std::vector<std::string> expectedWatch{c.inputNode};
    if (c.featureNode != c.inputNode) {
        expectedWatch.push_back(c.featureNode);
    }
    EXPECT_EQ(watched, expectedWatch);
    EXPECT_EQ(opened, expectedWatch);
}

// Rows that end in a failure spell out the errno even when no open is refused, because the kind
// comes after it. EACCES and EPERM both count as NoAccess with the node named; ENODEV is Other and
// leaves the node empty. The lambda turns the row names into test names, so they must be unique
// and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Nodes, OpenHidrawMouseTest,
    testing::Values(
        OpenCase{"both_collections_on_one_node",
                 {{"/dev/hidraw0", kMouse1}, {"/dev/hidraw1", cat({kInput6, kFeature7})}},
                 {},
                 "/dev/hidraw1",
                 "/dev/hidraw1",
                 8,
                 65,
                 ""},
        OpenCase{"one_node_feature_first",
                 {{"/dev/hidraw4", cat({kMouse1, kFeature7, kInput6})}},
                 {},
                 "/dev/hidraw4",
                 "/dev/hidraw4",
                 8,
                 65,
                 ""},
        OpenCase{"two_nodes_input_first",
                 {{"/dev/hidraw1", kInput6}, {"/dev/hidraw2", kFeature7}},
                 {},
                 "/dev/hidraw1",
                 "/dev/hidraw2",
                 8,
                 65,
                 ""},
        OpenCase{
            "two_nodes_feature_first",
            {{"/dev/hidraw1", kFeature7}, {"/dev/hidraw2", kMouse1}, {"/dev/hidraw3", kInput6}},
            {},
            "/dev/hidraw3",
            "/dev/hidraw1",
            8,
            65,
            ""},
        OpenCase{"malformed_descriptor_is_passed_over",
                 {{"/dev/hidraw1", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01}},
                  {"/dev/hidraw2", cat({kInput6, kFeature7})}},
                 {},
                 "/dev/hidraw2",
                 "/dev/hidraw2",
                 8,
                 65,
                 ""},
        OpenCase{"input_without_report_ids",
                 {{"/dev/hidraw1", kInputNoIds}, {"/dev/hidraw2", kFeature7}},
                 {},
                 "/dev/hidraw1",
                 "/dev/hidraw2",
                 5,
                 65,
                 ""},
        OpenCase{"feature_collection_missing",
                 {{"/dev/hidraw1", cat({kMouse1, kInput6})}},
                 {},
                 "",
                 "",
                 0,
                 0,
                 "the mouse's vendor collections were not found",
                 EACCES,
                 MouseProblem::Kind::Other},
        OpenCase{"no_node_of_the_mouse",
                 {},
                 {},
                 "",
                 "",
                 0,
                 0,
                 "the mouse is not plugged in",
                 EACCES,
                 MouseProblem::Kind::NotPluggedIn},
        // Found but not the user's to open: the node and the fix are named, not "plug it in".
        OpenCase{"node_without_permission",
                 {{"/dev/hidraw1", kInput6}, {"/dev/hidraw2", kFeature7}},
                 {"/dev/hidraw2"},
                 "",
                 "",
                 0,
                 0,
                 "/dev/hidraw2 is the mouse but cannot be opened: permission denied",
                 EACCES,
                 MouseProblem::Kind::NoAccess,
                 "/dev/hidraw2"},
        OpenCase{"input_node_refused_by_a_security_module",
                 {{"/dev/hidraw1", cat({kInput6, kFeature7})}},
                 {"/dev/hidraw1"},
                 "",
                 "",
                 0,
                 0,
                 "/dev/hidraw1 is the mouse but cannot be opened: permission denied",
                 EPERM,
                 MouseProblem::Kind::NoAccess,
                 "/dev/hidraw1"},
        OpenCase{
            "node_gone_between_listing_and_opening",
            {{"/dev/hidraw1", kInput6}, {"/dev/hidraw2", kFeature7}},
            {"/dev/hidraw1"},
            "",
            "",
            0,
            0,
            "cannot open /dev/hidraw1: No such device (`mdx-gmouse check` tells why and how to "
            "fix it)",
            ENODEV,
            MouseProblem::Kind::Other}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(SendHidrawFeature, ARefusalCarriesTheKernelsReason) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A pipe does not know the hidraw request, so the kernel answers ENOTTY. The message must be
    // exactly the system's text for it, with nothing added.
    const Status notHidraw = sendHidrawFeature(pipeFds[1], Bytes(65, 7));
    EXPECT_FALSE(notHidraw);
    EXPECT_EQ(notHidraw.message(), std::strerror(ENOTTY));
    EXPECT_FALSE(sendHidrawFeature(pipeFds[1], Bytes{}));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(HidIdTest, ParsesTheHidIdProperty) {
    // The three fields are hexadecimal bus, vendor and product, so 0003 gives bus 3 and the
    // leading zeros of the longer fields do not matter.
    const auto id = parseHidId("0003:000018F8:00001286");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->bus, 3);
    EXPECT_EQ(id->vendorId, 0x18F8);
    EXPECT_EQ(id->productId, 0x1286);
    // Too few fields, an empty one, a non-hex digit and a fourth field are all refused. So is
    // vendor 000118F8: it exceeds 16 bits, and cutting it down would turn it into the
    // valid-looking 18F8.
    for (const char* bad : {"", "0003", "0003:000018F8", "0003:18F8:zz", "0003:000118F8:00001286",
                            "0003::00001286", "0003:000018F8:00001286:1"}) {
        EXPECT_FALSE(parseHidId(bad)) << bad;
    }
}

// Asks the real udev of the machine, so it can check only what holds for whichever nodes are
// found, not how many there are.
TEST(UdevEnumeratorTest, ListsOnlyNodesWithTheirDescriptors) {
    // Usually no such mouse is plugged in; when one is, each node comes with its descriptor.
    for (const HidrawNode& node : UdevEnumerator().findNodes(0x18F8, 0x1286)) {
        EXPECT_TRUE(node.devnode.starts_with("/dev/")) << node.devnode;
        EXPECT_FALSE(node.reportDescriptor.empty()) << node.devnode;
    }
}

}  // namespace
}  // namespace mdx
