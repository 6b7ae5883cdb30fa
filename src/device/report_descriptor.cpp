/*
 * Walks the bytes of a HID report descriptor item by item and adds up, per top-level collection
 * and report ID, the bits of input, output and feature data. run() passes each item from
 * nextItem() to handle(), which updates the running global and local state that main items then
 * draw on. A non-empty error_ ends the walk and becomes the failed result; otherwise finish()
 * turns bits into byte lengths. findMouseCollections() picks the two vendor collections out of
 * that result.
 */
#include "device/report_descriptor.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace mdx {

namespace {

// Deeper push nesting than any real descriptor uses; bounds memory for hostile input.
constexpr std::size_t kMaxPushDepth = 32;

constexpr std::uint8_t kLongItemPrefix = 0xFE;

enum ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

enum MainTag : std::uint8_t {
    InputTag = 0x8,
    OutputTag = 0x9,
    CollectionTag = 0xA,
    FeatureTag = 0xB,
    EndCollectionTag = 0xC,
};

enum GlobalTag : std::uint8_t {
    UsagePageTag = 0x0,
    ReportSizeTag = 0x7,
    ReportIdTag = 0x8,
    ReportCountTag = 0x9,
    PushTag = 0xA,
    PopTag = 0xB,
};

constexpr std::uint8_t kUsageTag = 0x0;

enum Direction : std::size_t { In = 0, Out = 1, Feat = 2 };

// What a push saves and a pop restores. Report ID 0 stands for a descriptor that has named no ID
// yet, since handleGlobal() refuses an explicit 0.
struct GlobalState {
    std::uint16_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

struct Item {
    std::uint8_t type;
    std::uint8_t tag;
    std::uint8_t size;  // bytes of data
    std::uint32_t data;
};

// Bits per report ID and direction, for one top-level collection.
using ReportBits = std::map<std::uint8_t, std::array<std::uint64_t, 3>>;

// Rounds up to whole bytes and adds the ID byte: 56 bits give 7 + 1 = 8, 12 bits give 2 + 1 = 3.
// No bits give 0 rather than 1, which means there is no such report.
std::size_t bytesWithId(std::uint64_t bits) {
    return bits == 0 ? 0 : static_cast<std::size_t>((bits + 7) / 8 + 1);
}

class Parser {
  public:
    explicit Parser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    Result<ReportDescriptor> run() {
        while (pos_ < bytes_.size() && error_.empty()) {
            // Nothing comes back both for a skipped long item and for an error; the loop condition
            // tells them apart through error_.
            const std::optional<Item> item = nextItem();
            if (item) {
                handle(*item);
            }
        }
        // A missing end item shows only here, while one too many is caught at once in
        // handleMain().
        if (error_.empty() && depth_ != 0) {
            error_ = "a collection is not closed";
        }
        if (!error_.empty()) {
            return Status::error(error_);
        }
        return finish();
    }

  private:
    // The next short item; nothing for a long item (skipped: no long item is defined).
    std::optional<Item> nextItem() {
        // The loop in run() guarantees this byte, and pos_ never passes the end, so the size() -
        // pos_ checks below cannot wrap round.
        const std::uint8_t prefix = bytes_[pos_++];
        if (prefix == kLongItemPrefix) {
            if (bytes_.size() - pos_ < 2) {
                error_ = "truncated long item";
                return std::nullopt;
            }
            // A long item is the prefix, a size byte, a tag byte and then the data: FE 02 and a
            // tag are followed by two more bytes, five in all.
            const std::size_t dataSize = bytes_[pos_];
            pos_ += 2;
            if (bytes_.size() - pos_ < dataSize) {
                error_ = "truncated long item";
                return std::nullopt;
            }
            pos_ += dataSize;
            return std::nullopt;
        }
        static constexpr std::array<std::uint8_t, 4> kDataSize{0, 1, 2, 4};
        // The prefix holds the size code in bits 0-1, the type in bits 2-3 and the tag in bits
        // 4-7: 0x26 is code 2 (two bytes), type 1 (Global), tag 2. Code 3 means four bytes.
        Item item{static_cast<std::uint8_t>((prefix >> 2) & 3),
                  static_cast<std::uint8_t>(prefix >> 4), kDataSize[prefix & 3], 0};
        if (bytes_.size() - pos_ < item.size) {
            error_ = "truncated item";
            return std::nullopt;
        }
        // Data is little-endian: 00 FF becomes 0xFF00.
        for (std::size_t i = 0; i < item.size; ++i) {
            item.data |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
        }
        pos_ += item.size;
        return item;
    }

    void handle(const Item& item) {
        switch (item.type) {
            case Main:
                handleMain(item);
                // Local items apply only up to the next main item, so a usage given for a field
                // cannot name a later collection.
                localUsage_.reset();
                break;
            case Global:
                handleGlobal(item);
                break;
            case Local:
                if (item.tag == kUsageTag && !localUsage_) {
                    localUsage_ = item;
                }
                break;
            default:
                break;
        }
    }

    void handleMain(const Item& item) {
        switch (item.tag) {
            case CollectionTag:
                // Only the outermost collection makes an entry; nested ones just deepen the count,
                // and their fields add to the entry already open.
                if (depth_ == 0) {
                    openTopLevel();
                }
                ++depth_;
                break;
            case EndCollectionTag:
                // Checked first because depth_ is unsigned and would wrap round below 0.
                if (depth_ == 0) {
                    error_ = "end of a collection that is not open";
                    return;
                }
                --depth_;
                break;
            case InputTag:
                addBits(In);
                break;
            case OutputTag:
                addBits(Out);
                break;
            case FeatureTag:
                addBits(Feat);
                break;
            default:
                break;
        }
    }

    void openTopLevel() {
        TopLevelCollection collection;
        // The page is the one in force at the collection item, not at the usage item before it.
        collection.usagePage = global_.usagePage;
        if (localUsage_) {
            if (localUsage_->size == 4) {  // an extended usage names its own page
                // 0xFF000001 splits into page 0xFF00 and usage 1.
                collection.usagePage = static_cast<std::uint16_t>(localUsage_->data >> 16);
            }
            collection.usage = static_cast<std::uint16_t>(localUsage_->data & 0xFFFF);
        }
        // collections_, bits_ and order_ grow together, so one index fits all three in finish()
        // and back() is the open collection in addBits().
        collections_.push_back(std::move(collection));
        bits_.emplace_back();
        order_.emplace_back();
    }

    // Data outside every collection belongs to no collection and is not counted.
    void addBits(Direction direction) {
        if (depth_ == 0) {
            return;
        }
        const std::uint8_t id = global_.reportId;
        // An ID may come back after others; its fields then add to the same totals. order_ keeps
        // the first mention because the map sorts by number.
        auto [entry, added] = bits_.back().try_emplace(id);
        if (added) {
            order_.back().push_back(id);
        }
        std::uint64_t& bits = entry->second[direction];
        // Widened before multiplying, since size and count are both 32-bit values from the
        // descriptor. The sum cannot wrap either: the earlier total is at most 131064 bits, or
        // parsing would have stopped.
        bits += static_cast<std::uint64_t>(global_.reportSize) * global_.reportCount;
        // One byte is kept for the ID: 16383 * 8 = 131064 bits make exactly 16384 bytes with it.
        if (bits > (kMaxReportBytes - 1) * 8) {
            error_ = "report " + std::to_string(id) + " is longer than a HID report can be";
        }
    }

    void handleGlobal(const Item& item) {
        switch (item.tag) {
            case UsagePageTag:
                global_.usagePage = static_cast<std::uint16_t>(item.data);
                break;
            case ReportSizeTag:
                global_.reportSize = item.data;
                break;
            case ReportCountTag:
                global_.reportCount = item.data;
                break;
            case ReportIdTag:
                if (item.data == 0 || item.data > 0xFF) {
                    error_ = "invalid report ID " + std::to_string(item.data);
                    return;
                }
                global_.reportId = static_cast<std::uint8_t>(item.data);
                // Not part of GlobalState, so a pop that brings back report ID 0 does not undo it.
                usesReportIds_ = true;
                break;
            case PushTag:
                if (pushed_.size() == kMaxPushDepth) {
                    error_ = "push nested too deep";
                    return;
                }
                pushed_.push_back(global_);
                break;
            case PopTag:
                if (pushed_.empty()) {
                    error_ = "pop without push";
                    return;
                }
                global_ = pushed_.back();
                pushed_.pop_back();
                break;
            default:
                break;
        }
    }

    ReportDescriptor finish() {
        ReportDescriptor descriptor;
        descriptor.usesReportIds = usesReportIds_;
        for (std::size_t c = 0; c < collections_.size(); ++c) {
            for (std::uint8_t id : order_[c]) {
                const auto& bits = bits_[c].at(id);
                collections_[c].reports.push_back(ReportLengths{
                    id, bytesWithId(bits[In]), bytesWithId(bits[Out]), bytesWithId(bits[Feat])});
            }
        }
        descriptor.collections = std::move(collections_);
        return descriptor;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::string error_;
    GlobalState global_;
    std::vector<GlobalState> pushed_;
    std::optional<Item> localUsage_;  // the first usage since the last main item
    std::size_t depth_ = 0;
    bool usesReportIds_ = false;
    std::vector<TopLevelCollection> collections_;
    std::vector<ReportBits> bits_;                  // per collection
    std::vector<std::vector<std::uint8_t>> order_;  // per collection: IDs as first named
};

template <std::size_t ReportLengths::*Field>
std::size_t longest(const std::vector<ReportLengths>& reports) {
    std::size_t length = 0;
    for (const ReportLengths& report : reports) {
        length = std::max(length, report.*Field);
    }
    return length;
}

}  // namespace

std::size_t TopLevelCollection::inputReportLength() const {
    return longest<&ReportLengths::input>(reports);
}

std::size_t TopLevelCollection::featureReportLength() const {
    return longest<&ReportLengths::feature>(reports);
}

Result<ReportDescriptor> parseReportDescriptor(std::span<const std::uint8_t> bytes) {
    return Parser(bytes).run();
}

MouseCollections findMouseCollections(const ReportDescriptor& descriptor) {
    MouseCollections found;
    found.usesReportIds = descriptor.usesReportIds;
    for (const TopLevelCollection& collection : descriptor.collections) {
        if (collection.usage != kVendorUsage) {
            continue;
        }
        // A matching collection without a report of its kind leaves the length at 0, so a later
        // one can still fill it; once filled, the length stays.
        if (collection.usagePage == kInputUsagePage && !found.hasInput()) {
            found.inputReportLength = collection.inputReportLength();
        } else if (collection.usagePage == kFeatureUsagePage && !found.hasFeature()) {
            found.featureReportLength = collection.featureReportLength();
        }
    }
    return found;
}

}  // namespace mdx
