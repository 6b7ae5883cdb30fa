#pragma once

// The interface language as "VER_SEL" of section "Init" holds it: 0 is Chinese, every other
// value counts as English. The two uses that want exactly the value the English button stores
// (1) ask for it by name. The profile store owns the value; everything else asks these
// predicates instead of comparing numbers.

namespace mdx {

class UiLanguage {
  public:
    constexpr UiLanguage() = default;
    constexpr explicit UiLanguage(int setting) : setting_(setting) {}

    constexpr bool isEnglish() const { return setting_ != 0; }
    constexpr bool isChinese() const { return setting_ == 0; }
    // The English factory profile 5 and the English button drawn selected need exactly 1.
    constexpr bool isEnglishAsStored() const { return setting_ == 1; }
    constexpr int setting() const { return setting_; }

  private:
    int setting_ = 0;
};

}  // namespace mdx
