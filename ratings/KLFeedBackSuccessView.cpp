/*
 * Lays out the view shown for a received complaint: an icon, a title and a text, placed at fixed
 * tops in one initialiser. The text is measured by contentHeight(), which serves both the label's
 * frame and the intrinsic size, so the two agree. The caller builds the view first, then asks for
 * its intrinsic size and applies it.
 */
#include "ratings/KLFeedBackSuccessView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLFeedBackSuccessView) {}

namespace {
constexpr CGFloat kSuccessContentTop = 206;
}

void KLFeedBackSuccessView::initWithFrameWithTitleContent(const CGRect& frame, const std::string& title,
                                                          const std::string& content) {
    initWithFrame(frame);
    setBackgroundColor(KLPalette::pageBackground());
    const CGFloat width = frame.size.width;
    auto icon = alloc<UIImageView>();
    icon->initWithFrame(CGRectMake((width - 80) / 2, 40, 80, 80));
    icon->setImage(UIImage::imageNamed("icon_appeal_waiting_orange"));
    addSubview(icon);
    titleLabel = alloc<UILabel>();
    titleLabel->initWithFrame(CGRectMake(35, 140, width - 70, 46));
    titleLabel->setFont(UIFont::systemFontOfSize(16));
    titleLabel->setTextColor(KLPalette::textMain());
    titleLabel->setTextAlignment(NSTextAlignmentCenter);
    titleLabel->setNumberOfLines(0);
    titleLabel->setText(title);
    const CGFloat titleHeight = std::ceil(titleLabel->sizeThatFits(CGSizeMake(width - 70, 100000)).height);
    // The title may grow to 56 points (206 - 150), so it ends at 196 at the latest and stays 10
    // clear of the text.
    titleLabel->setFrame(CGRectMake(35, 140, width - 70, std::min<CGFloat>(titleHeight, kSuccessContentTop - 150)));
    addSubview(titleLabel);
    contentLabel = alloc<UILabel>();
    contentLabel->initWithFrame(CGRectMake(35, kSuccessContentTop, width - 70, 20));
    contentLabel->setFont(UIFont::systemFontOfSize(14));
    contentLabel->setTextColor(KLPalette::textSecondary());
    contentLabel->setNumberOfLines(0);
    contentLabel->setText(content);
    addSubview(contentLabel);
    // Measured after font, line count and text are set, since each of them changes the result; the
    // height of 20 above is a placeholder.
    const CGFloat h = contentHeight();
    // One line is centred: 20 points, or the font's own line where that is taller.
    const CGFloat oneLine = std::max<CGFloat>(20, std::ceil(contentLabel->font()->lineHeight()));
    contentLabel->setTextAlignment(h <= oneLine ? NSTextAlignmentCenter : NSTextAlignmentLeft);
    contentLabel->setFrame(CGRectMake(35, kSuccessContentTop, width - 70, h));
}

CGFloat KLFeedBackSuccessView::contentHeight() const {
    // Gives 0 until the initialiser has made the label.
    if (!contentLabel) return 0;
    const CGFloat width = bounds().size.width - 70;
    return std::ceil(contentLabel->sizeThatFits(CGSizeMake(width, 100000)).height);
}

CGSize KLFeedBackSuccessView::intrinsicContentSize() const {
    const CGFloat h = contentHeight();
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.height;
    // On a screen 667 high the limit is 647: a text of 100 gives 326 and so 583, a text of 500
    // gives 726 and so 800.
    const CGFloat height = h + 226 > screen - 20 ? h + 300 : screen - 84;
    return CGSizeMake(bounds().size.width, height);
}
