/*
 * Closes a field screen and builds the rows of a tick-one list for the choosers. Neither function
 * keeps state: the screen, the table and the checked flag come from the caller on each call.
 */
#include "profile/editor/ProfileFieldScreens.h"

#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/KLPalette.h"

namespace ProfileFieldScreens {

void dismiss(const std::shared_ptr<UIViewController>& screen) {
    // A null screen is ignored, so a caller may pass the result of an expired weak reference.
    if (!screen) return;
    if (auto navigation = screen->navigationController()) {
        navigation->dismissViewControllerAnimated(true);
    } else {
        screen->dismissViewControllerAnimated(true);
    }
}

UITableViewCellRef choiceCell(const UITableViewRef& table, const char* identifier, const std::string& title,
                              bool checked) {
    auto cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, identifier);
    }
    // Styling stays outside the creation branch because a dequeued cell still carries its previous
    // row's title and checkmark.
    cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
    cell->textLabel()->setTextColor(KLPalette::textSecondary());
    cell->textLabel()->setText(title);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setTintColor(KLPalette::accent());
    cell->setAccessoryType(checked ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    return cell;
}

}  // namespace ProfileFieldScreens
