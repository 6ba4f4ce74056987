#pragma once
// An attributed string that tells its layout managers when it is edited, so their layouts are
// made again on the next question.

#include <memory>
#include <vector>

#include "platform/graphics/text/NSAttributedString.h"

class NSLayoutManager;

class NSTextStorage : public NSMutableAttributedString {
public:
    NSTextStorage() = default;
    explicit NSTextStorage(std::string_view text, const ValueDictionary& attributes = {})
        : NSMutableAttributedString(text, attributes) {}
    explicit NSTextStorage(const NSAttributedString& text) : NSMutableAttributedString(text) {}

    // The storage keeps its layout managers; each one refers back to it weakly.
    void addLayoutManager(const std::shared_ptr<NSLayoutManager>& manager);
    void removeLayoutManager(const std::shared_ptr<NSLayoutManager>& manager);
    const std::vector<std::shared_ptr<NSLayoutManager>>& layoutManagers() const { return layoutManagers_; }

    // The last edit: its range in the new text and its change in length.
    NSRange editedRange() const { return editedRange_; }
    NSInteger changeInLength() const { return changeInLength_; }

protected:
    void edited(bool charactersChanged, NSRange newRange, NSInteger changeInLength) override;

private:
    std::vector<std::shared_ptr<NSLayoutManager>> layoutManagers_;
    NSRange editedRange_{NSNotFound, 0};
    NSInteger changeInLength_ = 0;
};

using NSTextStorageRef = std::shared_ptr<NSTextStorage>;
