#pragma once
// The text a view shows, as the driver reads it: each kind of view that shows text has a
// provider (labels their text, text fields their text or else their placeholder, ...). Views
// without one show no text. Providers are asked in the order they were added; the first answer
// counts.

#include <functional>
#include <optional>
#include <string>

class UIView;

namespace platform {

using VisibleTextProvider = std::function<std::optional<std::string>(const UIView& view)>;

// A provider with the same name is replaced.
void registerVisibleTextProvider(const std::string& name, VisibleTextProvider provider);
void removeVisibleTextProvider(const std::string& name);

// The view's own text (not its subviews'); nullopt when it shows none.
std::optional<std::string> visibleTextOf(const UIView& view);

}  // namespace platform
