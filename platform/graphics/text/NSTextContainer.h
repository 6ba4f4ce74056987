#pragma once
// The region text is laid out in by a layout manager: a size (the height limits the lines
// shown), padding at both ends of every line, a line limit and a line-break mode that
// overrides the paragraphs' own.

#include <memory>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/NSParagraphStyle.h"

class NSLayoutManager;

class NSTextContainer : public NSObject {
public:
    // A width or height of 0 or more than 1e7 is unbounded.
    explicit NSTextContainer(CGSize size = CGSizeMake(1e7, 1e7)) : size_(size) {}
    static std::shared_ptr<NSTextContainer> initWithSize(CGSize size) { return alloc<NSTextContainer>(size); }

    CGSize size() const { return size_; }
    void setSize(CGSize size);
    CGFloat lineFragmentPadding() const { return lineFragmentPadding_; }
    void setLineFragmentPadding(CGFloat padding);
    NSUInteger maximumNumberOfLines() const { return maximumNumberOfLines_; }
    void setMaximumNumberOfLines(NSUInteger lines);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);

    std::shared_ptr<NSLayoutManager> layoutManager() const { return layoutManager_.lock(); }
    void setLayoutManager(const std::shared_ptr<NSLayoutManager>& manager) { layoutManager_ = manager; }

private:
    void changed();

    CGSize size_;
    CGFloat lineFragmentPadding_ = 5;
    NSUInteger maximumNumberOfLines_ = 0;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByWordWrapping;
    std::weak_ptr<NSLayoutManager> layoutManager_;
};

using NSTextContainerRef = std::shared_ptr<NSTextContainer>;
