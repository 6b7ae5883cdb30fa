#pragma once

// The interface language as "VER_SEL" of section "Init" holds it: 0 is Chinese, every other
// value counts as English. Only reading and writing that setting, and the commands that print
// it, deal in the number (fromSetting, setting); everything else names a language and asks the
// predicates.

namespace mdx {

class UiLanguage {
  public:
    static constexpr UiLanguage chinese() { return UiLanguage(0); }
    static constexpr UiLanguage english() { return UiLanguage(1); }
    // The value as stored, kept whole: another value than 0 and 1 is written back as it was.
    static constexpr UiLanguage fromSetting(int setting) { return UiLanguage(setting); }

    constexpr UiLanguage() = default;  // Chinese, as a missing setting reads

    constexpr bool isEnglish() const { return setting_ != 0; }
    constexpr bool isChinese() const { return setting_ == 0; }
    // The English factory profile 5 and the English button drawn selected need exactly 1.
    constexpr bool isEnglishAsStored() const { return setting_ == 1; }
    constexpr int setting() const { return setting_; }

    constexpr bool operator==(const UiLanguage&) const = default;

  private:
    constexpr explicit UiLanguage(int setting) : setting_(setting) {}

    int setting_ = 0;
};

}  // namespace mdx
