/*
 * Lets the user write a common phrase, with a length counter and a save button that follow the
 * text. The text given to initWithChatMsg waits in chatMsg_ until viewDidLoad puts it into the
 * text view; after that, textViewDidChange limits each edit and copies the result back. How the
 * screen was opened decides how it ends: alone in its stack it stores the phrase and dismisses
 * itself, otherwise it hands the phrase to its delegate. Lengths are in UTF-16 units, so an emoji
 * can count as two or more.
 */
#include "chat/screen/KLCommonMsgAddViewController.h"

#include "chat/screen/ChatUtils+QuickChat.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLBarButtonItem.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLCommonMsgAddViewController) {}

namespace {

UIColorRef quickAddRGB(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

// Without spaces and tabs at both ends (line breaks stay).
std::string trimmedOfSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text made up only of spaces and tabs gives an empty string; without this return, substr
    // would throw on npos.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The first `limit` UTF-16 units, shortened so no character is split.
std::string quickAddPrefix(const std::string& text, NSUInteger limit) {
    // The zero check keeps the unsigned limit - 1 below from wrapping round.
    if (NSString::length(text) <= limit || limit == 0) return NSString::substringToIndex(text, limit);
    // Looks at the character holding the last permitted unit. With a limit of 4, "abc😀" has its
    // emoji at 3 to 5, which passes the limit, so the cut moves back to 3 and gives "abc". In
    // "ab😀c" the emoji ends exactly at 4 and is kept whole.
    const NSRange last = NSString::rangeOfComposedCharacterSequenceAtIndex(text, limit - 1);
    return NSString::substringToIndex(text, last.location + last.length > limit ? last.location : limit);
}

}  // namespace

std::shared_ptr<KLCommonMsgAddViewController> KLCommonMsgAddViewController::initWithChatMsg(const std::string& text) {
    init();
    chatMsg_ = text;
    return self<KLCommonMsgAddViewController>();
}

void KLCommonMsgAddViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(quickAddRGB(245, 245, 245));
    setTitle("添加常用语");
    setAutomaticallyAdjustsScrollViewInsets(false);
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("backHandler:", &KLCommonMsgAddViewController::backHandler));
    saveItem_ = alloc<KLBarButtonItem>();
    saveItem_->initWithTitle("保存", KLBarButtonItem::kFilledStyle, self(),
                             SEL("saveHandler:", &KLCommonMsgAddViewController::saveHandler));
    saveItem_->setEnable(false);
    setRightItem(saveItem_);

    const CGFloat width = content->bounds().size.width;
    containerView_ = alloc<UIView>();
    containerView_->initWithFrame(CGRectMake(0, 0, width, 139));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    containerView_->layer()->setCornerRadius(3);
    containerView_->layer()->setBorderWidth(1);
    containerView_->layer()->setBorderColor(quickAddRGB(236, 236, 236)->CGColor());
    content->addSubview(containerView_);

    textView_ = alloc<UITextView>();
    textView_->initWithFrame(CGRectMake(0, 0, width, 100));
    textView_->setFont(UIFont::systemFontOfSize(14));
    textView_->setBackgroundColor(UIColor::clearColor());
    textView_->setTextContainerInset(UIEdgeInsetsMake(10, 10, 10, 10));
    // The text goes in before the delegate is attached, so filling it can't reach
    // textViewDidChange while the counter label is still missing.
    textView_->setText(chatMsg_);
    textView_->setDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self<UIViewController>()));
    containerView_->addSubview(textView_);

    charactorLimitLabel_ = alloc<UILabel>();
    charactorLimitLabel_->initWithFrame(CGRectMake(width - 15 - 100, 139 - 15 - 20, 100, 20));
    charactorLimitLabel_->setFont(UIFont::systemFontOfSize(16));
    charactorLimitLabel_->setTextColor(quickAddRGB(179, 179, 179));
    charactorLimitLabel_->setTextAlignment(NSTextAlignmentRight);
    containerView_->addSubview(charactorLimitLabel_);
    // Must come after the label and the save item are created, as both are updated. A starting
    // text beyond the limit is not shortened here; saveHandler still checks it.
    updateLimitLabel(textView_);
}

void KLCommonMsgAddViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    if (textView_) textView_->becomeFirstResponder();
}

void KLCommonMsgAddViewController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    KLBaseController::touchesBegan(touches, event);
    contentView()->endEditing(true);
}

std::optional<bool> KLCommonMsgAddViewController::textViewShouldChangeTextInRangeReplacementText(const UITextViewRef&,
                                                                                                NSRange range,
                                                                                                const std::string& text) {
    // Refuses a lone space or line break typed at the very start, even in front of existing text.
    // The whole replacement is compared, so pasted text such as " hi" gets through.
    if (range.location == 0 && (text == " " || text == "\n")) return false;
    return true;
}

void KLCommonMsgAddViewController::textViewDidChange(const UITextViewRef& view) {
    const std::string text = view->text();
    // Marked text is still being composed by an input method, as with pinyin, and its length is
    // provisional, so cutting waits until it is committed. With isFromQuickAdding_ set nothing is
    // cut, and saveHandler alone enforces the limit.
    if (!text.empty() && !view->markedTextRange() && NSString::length(text) > ChatUtils_QuickChat::kMaxQuickChatLength &&
        !isFromQuickAdding_) {
        view->setText(quickAddPrefix(text, ChatUtils_QuickChat::kMaxQuickChatLength));
        view->resignFirstResponder();
    }
    updateLimitLabel(view);
    // Read from the view again, because the text may just have been shortened.
    chatMsg_ = view->text();
}

void KLCommonMsgAddViewController::updateLimitLabel(const UITextViewRef& view) {
    const std::string text = view ? view->text() : std::string();
    const std::string counter = NSString::stringWithFormat(
        "%@/%@", std::to_string(NSString::length(text)), std::to_string(ChatUtils_QuickChat::kMaxQuickChatLength));
    if (!text.empty()) {
        auto shown = NSMutableAttributedString::attributedStringWithString(counter);
        shown->addAttribute(NSForegroundColorAttributeName, Value(quickAddRGB(255, 139, 15)),
                            NSMakeRange(0, NSString::length(counter) - 2));
        charactorLimitLabel_->setAttributedText(shown);
        // Save depends only on the text not being empty; the limit is checked when it is pressed.
        saveItem_->setEnable(true);
    } else {
        charactorLimitLabel_->setText(counter);
        saveItem_->setEnable(false);
    }
}

// True when there is nothing beneath this screen to pop back to, which includes having no
// navigation controller. Saving and going back both use it to choose their way out.
bool KLCommonMsgAddViewController::aloneInItsStack() const {
    auto navigation = navigationController();
    return !navigation || navigation->viewControllers().size() == 1;
}

void KLCommonMsgAddViewController::saveHandler() {
    // Falls back to the stored text if the view has not been loaded.
    const std::string text = textView_ ? textView_->text() : chatMsg_;
    // The screen stays open after the message, so the user can shorten the text.
    if (NSString::length(text) > ChatUtils_QuickChat::kMaxQuickChatLength) {
        KLNotifyView::showMessage(NSString::stringWithFormat(
            "常用语最多只能输入%@个字符哦", std::to_string(ChatUtils_QuickChat::kMaxQuickChatLength)));
        return;
    }
    if (aloneInItsStack()) {
        ChatUtils_QuickChat::saveCustomQuickChat(text);
        dismissViewControllerAnimated(true);
        KLNotifyView::showMessage("添加成功!");
        return;
    }
    // On a deeper stack this method neither stores the phrase nor leaves the screen; both are up
    // to the delegate, which receives the text without outer spaces and tabs.
    if (auto d = delegate()) d->didSaveMsgMessage(self<KLCommonMsgAddViewController>(), trimmedOfSpacesAndTabs(text));
}

// Leaves without saving, by dismissing when alone and popping otherwise.
void KLCommonMsgAddViewController::backHandler() {
    if (aloneInItsStack()) {
        dismissViewControllerAnimated(true);
        return;
    }
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
