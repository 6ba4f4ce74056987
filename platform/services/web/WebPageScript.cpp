/*
 * Runs a page's JavaScript in a Duktape context against a tree parsed from its HTML, and tells a
 * host object about navigations, reloads and changes of the tree. The constructor parses the page,
 * fixes the base for relative references, installs the native objects scripts see and collects the
 * scripts to run, but executes none of them; run() does that and then sends the loading events.
 * Script objects hold node ids rather than pointers, so each native call looks its node up again
 * in the tree. Clicks from outside enter through the same event dispatch that scripts register
 * with, and its answer tells the caller whether the default action still applies.
 */
#include "platform/services/web/WebPageScript.h"

#include <algorithm>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/web/DuktapeAPI.h"
#include "platform/services/web/ScriptContext.h"
#include "platform/services/web/WebDOM.h"
#include "platform/services/web/WebDocument.h"
#include "platform/services/web/WebNesting.h"
#include "platform/services/web/WebReference.h"

namespace platform {

namespace {

// Hidden keys of the bindings' objects (scripts cannot name them).
#define KELO_PAGE_HIDDEN(name) DUK_HIDDEN_SYMBOL(name)
// The node key sits on element wrappers and style objects, the listeners key on whatever
// addEventListener was called on, the style key on a wrapper to cache its style object, and the
// stop key on an event.
constexpr const char* kPageNodeKey = KELO_PAGE_HIDDEN("node");
constexpr const char* kPageListenersKey = KELO_PAGE_HIDDEN("listeners");
constexpr const char* kPageStyleKey = KELO_PAGE_HIDDEN("style");
constexpr const char* kPageStopKey = KELO_PAGE_HIDDEN("stop");
#undef KELO_PAGE_HIDDEN

// The values travel as the magic number of a Duktape function, which is how one getter and one
// setter serve many properties. Protocol to Origin must stay together and in this range, because
// pageIsURLPart tests by order; a new value put between them would be taken for a part of an
// address.
enum class PageProperty {
    TagName, Id, ClassName, TextContent, InnerText, Href, Src,
    Protocol, Host, Hostname, Port, Pathname, Search, Hash, Origin, Style, Display,
    Title, URL, Body, DocumentElement, UserAgent,
};

// Reads without converting: a value that is not a string gives "". The length is passed
// explicitly, so a zero character inside the text does not end it.
std::string pageStringAt(duk_context* ctx, duk_idx_t index) {
    duk_size_t length = 0;
    const char* text = duk_get_lstring(ctx, index, &length);
    return text ? scriptTextAsUTF8(std::string_view(text, length)) : std::string();
}

// The argument as text, as the language converts it (may run the script's toString).
std::string pageArgument(duk_context* ctx, duk_idx_t index) {
    // The conversion replaces the argument in place, and a script's toString may run here and
    // change the tree. Callers therefore convert their arguments before they look up a node.
    duk_to_string(ctx, index);
    return pageStringAt(ctx, index);
}

void pagePushString(duk_context* ctx, const std::string& text) { duk_push_lstring(ctx, text.data(), text.size()); }

// Without the white space around it, as browsers take an address from an attribute.
std::string pageTrim(const std::string& text) {
    // Text of nothing but these characters gives "". Otherwise a last kept character surely
    // exists: for " a.js\n" begin is 1, the last is 4, and 4 characters are taken.
    const char* space = " \t\n\r\f";
    const std::size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

// Used for log lines and script names, so what a page carries in its query or fragment stays out
// of them. "/a?x=1#y" becomes "/a".
std::string pageWithoutQuery(const std::string& address) {
    const std::size_t end = address.find_first_of("?#");
    return end == std::string::npos ? address : address.substr(0, end);
}

// The parts of an address as a browser's URL objects give them ("" each for no address).
struct PageURLParts {
    std::string protocol, host, hostname, port, pathname, search, hash, origin;
};

// Rebuilds the parts with the punctuation scripts expect. Scheme HTTP, host Shop, port 81, query
// "b=1" give protocol "http:", hostname "shop", host "shop:81" and search "?b=1".
PageURLParts pageURLParts(const std::string& address) {
    PageURLParts parts;
    auto url = NSURL::URLWithString(address);
    // Without a scheme each part stays empty, the origin too; the text "null" further down is only
    // for addresses that have a scheme but no host.
    if (!url || !url->scheme()) return parts;
    parts.protocol = NSString::lowercaseString(*url->scheme()) + ":";
    parts.hostname = NSString::lowercaseString(url->host().value_or(""));
    parts.port = url->port() ? std::to_string(*url->port()) : std::string();
    parts.host = parts.hostname + (parts.port.empty() ? "" : ":" + parts.port);
    parts.pathname = url->percentEncodedPath();
    // An address with a host but no path reads as the root path. One without a host keeps its
    // empty path.
    if (parts.pathname.empty() && !parts.hostname.empty()) parts.pathname = "/";
    const std::string query = url->query().value_or("");
    // A bare "?" gives "" and not "?"; the fragment below follows the same rule.
    parts.search = query.empty() ? "" : "?" + query;
    const std::string fragment = url->fragment().value_or("");
    parts.hash = fragment.empty() ? "" : "#" + fragment;
    parts.origin = parts.hostname.empty() ? "null" : parts.protocol + "//" + parts.host;
    return parts;
}

// Returns a reference into `parts`, so the parts must outlive its use. Callers pass a temporary
// and consume the result within the same full expression. Anything not listed falls to the origin.
const std::string& pageURLPart(const PageURLParts& parts, PageProperty property) {
    switch (property) {
        case PageProperty::Protocol: return parts.protocol;
        case PageProperty::Host: return parts.host;
        case PageProperty::Hostname: return parts.hostname;
        case PageProperty::Port: return parts.port;
        case PageProperty::Pathname: return parts.pathname;
        case PageProperty::Search: return parts.search;
        case PageProperty::Hash: return parts.hash;
        default: return parts.origin;
    }
}

// Relies on the order of the enumerators, both ends included.
bool pageIsURLPart(PageProperty property) {
    return property >= PageProperty::Protocol && property <= PageProperty::Origin;
}

// Whether a script element's type is JavaScript (none, empty, or a JavaScript MIME type).
bool pageRunsType(const std::string* type) {
    // A missing type and a blank one both count as JavaScript. " Text/JavaScript " is trimmed and
    // lowercased and runs; "application/json" matches nothing and stays data; a type containing
    // "module" is refused before the other tests count.
    if (!type) return true;
    const std::string value = NSString::lowercaseString(pageTrim(*type));
    if (value.empty()) return true;
    return value.find("module") == std::string::npos &&
           (value.find("javascript") != std::string::npos || value.find("ecmascript") != std::string::npos ||
            value == "text/jscript" || value == "text/livescript");
}

}  // namespace

// The native side of the page's objects.
struct WebPageScript::Bindings {
    // The host data is the pointer the constructor sets before install(), so bindings can count on
    // it being there whenever a script calls them.
    static WebPageScript& page(duk_context* ctx) { return *static_cast<WebPageScript*>(ScriptContext::of(ctx)->hostData()); }

    // A walk over the tree is the costly step a script can repeat: it checks the budget.
    static void checkBudget(duk_context* ctx) {
        // duk_error does not return: it throws a RangeError into the script, and nothing after the
        // check in the calling binding runs. That is why the check comes before the walk.
        if (ScriptContext::of(ctx)->overBudget()) (void)duk_error(ctx, DUK_ERR_RANGE_ERROR, "%s", kScriptTimedOutMessage);
    }

    static void changed(duk_context* ctx) { page(ctx).host_.pageScriptChanged(); }

    // After a change of the tree: the host hears of it, or, when the tree's budget refused it,
    // the script gets an error (and the log one line for the page).
    static void stored(duk_context* ctx, bool accepted) {
        // The host is told only of accepted changes. On refusal the log line is written before the
        // error is thrown, since control does not come back from duk_error.
        if (accepted) {
            changed(ctx);
            return;
        }
        WebPageScript& me = page(ctx);
        // The flag belongs to the page, so a script that keeps adding in a loop gets an error each
        // time but fills the log with one line only.
        if (!me.treeFullLogged_) {
            me.treeFullLogged_ = true;
            log::warn("web page {}: its scripts filled the document's {} bytes; what they add from now on is refused",
                      pageWithoutQuery(me.address_), me.dom_->byteLimit());
        }
        (void)duk_error(ctx, DUK_ERR_RANGE_ERROR, "the document is full");
    }

    // Resolves against base_, which a base element may have moved away from the page's own
    // address. Navigations asked for by scripts go through here as well as href and src.
    static std::string resolve(WebPageScript& page, const std::string& reference) {
        return resolveWebReference(page.base_, pageTrim(reference));
    }

    // ---- Element wrappers: one object per element for the context's life ----

    static WebNode* nodeOf(duk_context* ctx, duk_idx_t index) {
        // Gives null for a value that is not an object, for an object without a node id such as
        // the document, and for an id the tree no longer knows. A wrapper may outlive its node, so
        // a null has to be expected by each caller.
        if (!duk_is_object(ctx, index)) return nullptr;
        // Duktape pushes a value even when the property is missing (undefined), so both paths have
        // to pop once.
        if (!duk_get_prop_string(ctx, index, kPageNodeKey)) {
            duk_pop(ctx);
            return nullptr;
        }
        const auto id = static_cast<std::uint32_t>(duk_get_uint(ctx, -1));
        duk_pop(ctx);
        return page(ctx).dom_->node(id);
    }

    // Leaves the stack as it found it. The pointer is good only until the tree changes, so it is
    // fetched after the arguments have been converted.
    static WebNode* thisNode(duk_context* ctx) {
        duk_push_this(ctx);
        WebNode* node = nodeOf(ctx, -1);
        duk_pop(ctx);
        return node;
    }

    // Leaves just the value. The heap stash is out of reach of scripts, so replacing the global
    // `document` or `location` does not alter what the bindings find here.
    static void pushStashed(duk_context* ctx, const char* key) {
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, key);
        duk_remove(ctx, -2);
    }

    // Looks the wrapper up by node id and makes it on first use. Reusing it lets scripts compare
    // elements with ===, and it keeps the listeners, onclick and style object that were attached
    // to it earlier. Null and nodes that are not elements become the script's null.
    static void pushElement(duk_context* ctx, WebNode* node) {
        if (!node || !node->isElement()) {
            duk_push_null(ctx);
            return;
        }
        pushStashed(ctx, "elements");
        if (duk_get_prop_index(ctx, -1, node->id)) {
            duk_remove(ctx, -2);
            return;
        }
        // Drops the undefined left by the failed lookup; the table stays beneath. The new wrapper
        // is then duplicated, one copy going into the table and the other remaining, and the final
        // remove takes the table out from under it.
        duk_pop(ctx);
        duk_push_object(ctx);
        pushStashed(ctx, "elementPrototype");
        duk_set_prototype(ctx, -2);
        duk_push_uint(ctx, node->id);
        duk_put_prop_string(ctx, -2, kPageNodeKey);
        duk_dup_top(ctx);
        duk_put_prop_index(ctx, -3, node->id);
        duk_remove(ctx, -2);
    }

    // Builds a plain array once. It is a snapshot: elements added to the tree later do not appear
    // in it, unlike the live collections of a browser.
    static void pushElements(duk_context* ctx, const std::vector<WebNode*>& nodes) {
        duk_push_array(ctx);
        duk_uarridx_t index = 0;
        for (WebNode* node : nodes) {
            pushElement(ctx, node);
            duk_put_prop_index(ctx, -2, index++);
        }
    }

    // ---- Properties ----

    static duk_ret_t get(duk_context* ctx) {
        // The getter behind nearly all readable properties, told by its magic which one is meant.
        // The first switch answers what needs no element, the second what belongs to the node of
        // `this`.
        WebPageScript& me = page(ctx);
        const auto property = static_cast<PageProperty>(duk_get_current_magic(ctx));
        switch (property) {
            case PageProperty::Title:
                checkBudget(ctx);
                pagePushString(ctx, me.dom_->title());
                return 1;
            case PageProperty::URL:
                pagePushString(ctx, me.address_);
                return 1;
            case PageProperty::Body:
                pushElement(ctx, me.dom_->body());
                return 1;
            case PageProperty::DocumentElement:
                pushElement(ctx, me.dom_->documentElement());
                return 1;
            case PageProperty::UserAgent:
                pagePushString(ctx, me.host_.pageScriptUserAgent());
                return 1;
            default:
                break;
        }
        WebNode* node = thisNode(ctx);
        // Returning 0 hands the script undefined, for instance when the getter is called on an
        // object that is no element or whose node is gone.
        if (!node) return 0;
        switch (property) {
            case PageProperty::TagName: {
                std::string name = node->name;
                // Only ASCII letters change, whatever the locale: 'd' is 100 and becomes 68, 'D',
                // so "div" reads "DIV".
                std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
                pagePushString(ctx, name);
                return 1;
            }
            case PageProperty::Id:
            case PageProperty::ClassName: {
                const std::string* value = node->attribute(property == PageProperty::Id ? "id" : "class");
                pagePushString(ctx, value ? *value : std::string());
                return 1;
            }
            case PageProperty::TextContent:
                checkBudget(ctx);
                pagePushString(ctx, WebDOM::textContent(*node));
                return 1;
            case PageProperty::InnerText:
                checkBudget(ctx);
                pagePushString(ctx, WebDOM::innerText(*node));
                return 1;
            case PageProperty::Href:
            case PageProperty::Src: {
                const std::string* value = node->attribute(property == PageProperty::Href ? "href" : "src");
                // A missing attribute gives "" and is not resolved, so it does not turn into the
                // address of the page.
                pagePushString(ctx, value ? resolve(me, *value) : std::string());
                return 1;
            }
            case PageProperty::Style:
                duk_push_this(ctx);
                // The style object is made once and cached on the wrapper, so repeated reads give
                // the same object. It carries the node id itself, which is how the display
                // accessor, called with the style object as `this`, finds its element.
                if (!duk_get_prop_string(ctx, -1, kPageStyleKey)) {
                    duk_pop(ctx);
                    duk_push_object(ctx);
                    pushStashed(ctx, "stylePrototype");
                    duk_set_prototype(ctx, -2);
                    duk_push_uint(ctx, node->id);
                    duk_put_prop_string(ctx, -2, kPageNodeKey);
                    duk_dup_top(ctx);
                    duk_put_prop_string(ctx, -3, kPageStyleKey);
                }
                return 1;
            case PageProperty::Display:
                pagePushString(ctx, WebDOM::styleProperty(*node, "display"));
                return 1;
            default:
                // Protocol, host and the like of an element come from its href, resolved and
                // parsed anew at each read. Without an href they are "".
                if (pageIsURLPart(property)) {
                    const std::string* href = node->attribute("href");
                    pagePushString(ctx, href ? pageURLPart(pageURLParts(resolve(me, *href)), property) : std::string());
                    return 1;
                }
                return 0;
        }
    }

    static duk_ret_t set(duk_context* ctx) {
        WebPageScript& me = page(ctx);
        const auto property = static_cast<PageProperty>(duk_get_current_magic(ctx));
        // Converted first because the script's toString may run and free nodes; the node is looked
        // up only afterwards.
        const std::string value = pageArgument(ctx, 0);
        if (property == PageProperty::Title) {
            checkBudget(ctx);
            me.dom_->setTitle(value);
            changed(ctx);
            return 0;
        }
        WebNode* node = thisNode(ctx);
        if (!node) return 0;
        // The setters below report whether the tree had room, and stored() turns that into a
        // notice to the host or an error for the script.
        bool accepted = false;
        switch (property) {
            case PageProperty::Id: accepted = me.dom_->setAttribute(*node, "id", value); break;
            case PageProperty::ClassName: accepted = me.dom_->setAttribute(*node, "class", value); break;
            case PageProperty::TextContent:
            case PageProperty::InnerText: accepted = me.dom_->setText(*node, value); break;
            case PageProperty::Href: accepted = me.dom_->setAttribute(*node, "href", value); break;
            case PageProperty::Src: accepted = me.dom_->setAttribute(*node, "src", value); break;
            case PageProperty::Display: accepted = me.dom_->setStyleProperty(*node, "display", value); break;
            // Leaves before stored(), so a property that cannot be set neither raises an error nor
            // tells the host.
            default: return 0;
        }
        stored(ctx, accepted);
        return 0;
    }

    // window.location and document.location: the location object; assigned, a navigation.
    static duk_ret_t getLocation(duk_context* ctx) {
        pushStashed(ctx, "location");
        return 1;
    }
    static duk_ret_t setLocation(duk_context* ctx) {
        // Only hands the resolved address to the host. address_ is left as it is, so a script that
        // reads location.href right after assigning still sees the old one. The false marks a
        // navigation that does not replace the current one.
        WebPageScript& me = page(ctx);
        me.host_.pageScriptNavigates(resolve(me, pageArgument(ctx, 0)), false);
        return 0;
    }
    // The location's href and its parts.
    static duk_ret_t locationPart(duk_context* ctx) {
        // Reads the page's own address_, not base_: a base element alters how references resolve
        // but not what location reports.
        const WebPageScript& me = page(ctx);
        const auto property = static_cast<PageProperty>(duk_get_current_magic(ctx));
        pagePushString(ctx, property == PageProperty::Href ? me.address_ : pageURLPart(pageURLParts(me.address_), property));
        return 1;
    }
    // assign (0), replace (1), reload (2), toString (3).
    static duk_ret_t locationCall(duk_context* ctx) {
        WebPageScript& me = page(ctx);
        switch (duk_get_current_magic(ctx)) {
            case 0:
            case 1:
                // assign and replace differ only in the flag given to the host, true for replace.
                me.host_.pageScriptNavigates(resolve(me, pageArgument(ctx, 0)), duk_get_current_magic(ctx) == 1);
                return 0;
            case 2:
                me.host_.pageScriptReloads();
                return 0;
            default:
                pagePushString(ctx, me.address_);
                return 1;
        }
    }

    // ---- Methods ----

    static duk_ret_t getAttribute(duk_context* ctx) {
        const std::string name = pageArgument(ctx, 0);
        WebNode* node = thisNode(ctx);
        const std::string* value = node ? node->attribute(name) : nullptr;
        // A missing attribute is null, while one written with an empty value is ""; scripts tell
        // the two apart.
        if (!value) {
            duk_push_null(ctx);
        } else {
            pagePushString(ctx, *value);
        }
        return 1;
    }
    static duk_ret_t hasAttribute(duk_context* ctx) {
        const std::string name = pageArgument(ctx, 0);
        WebNode* node = thisNode(ctx);
        duk_push_boolean(ctx, node && node->attribute(name));
        return 1;
    }
    static duk_ret_t setAttribute(duk_context* ctx) {
        const std::string name = pageArgument(ctx, 0);
        const std::string value = pageArgument(ctx, 1);
        // Checked after both arguments are converted, so their toString has already run when the
        // error is thrown.
        if (name.empty()) return duk_error(ctx, DUK_ERR_SYNTAX_ERROR, "an attribute needs a name");
        if (WebNode* node = thisNode(ctx)) stored(ctx, page(ctx).dom_->setAttribute(*node, name, value));
        return 0;
    }
    static duk_ret_t removeAttribute(duk_context* ctx) {
        const std::string name = pageArgument(ctx, 0);
        if (WebNode* node = thisNode(ctx)) {
            // Removing needs no room, so there is no refusal to handle and the host is told
            // directly, even if the element had no such attribute.
            page(ctx).dom_->removeAttribute(*node, name);
            changed(ctx);
        }
        return 0;
    }
    static duk_ret_t getElementById(duk_context* ctx) {
        checkBudget(ctx);
        pushElement(ctx, page(ctx).dom_->elementById(pageArgument(ctx, 0)));
        return 1;
    }
    static duk_ret_t getElementsByTagName(duk_context* ctx) {
        checkBudget(ctx);
        const std::string name = pageArgument(ctx, 0);
        // For the document thisNode gives null, and the search then covers the whole tree; for an
        // element it starts from that node. The selector search below works the same way.
        pushElements(ctx, page(ctx).dom_->elementsByTagName(thisNode(ctx), name));
        return 1;
    }
    // querySelector (magic 1: the first only) and querySelectorAll.
    static duk_ret_t querySelector(duk_context* ctx) {
        checkBudget(ctx);
        const bool first = duk_get_current_magic(ctx) == 1;
        const std::string selector = pageArgument(ctx, 0);
        auto found = page(ctx).dom_->select(thisNode(ctx), selector, first);
        // No result at all means the selector could not be read and becomes a SyntaxError. A
        // readable selector without matches is an empty list: null for querySelector, an empty
        // array for querySelectorAll.
        if (!found) return duk_error(ctx, DUK_ERR_SYNTAX_ERROR, "'%s' is not a selector this page can read", selector.c_str());
        if (first) {
            pushElement(ctx, found->empty() ? nullptr : found->front());
        } else {
            pushElements(ctx, *found);
        }
        return 1;
    }

    // ---- Events ----

    // The listeners' list of `this` (an element's, or the document's or window's in the stash),
    // made when `create`; false (nothing pushed) when there is none.
    static bool pushListeners(duk_context* ctx, bool create) {
        // addEventListener(...) called bare is the window's.
        duk_push_this(ctx);
        // The same fallback to the global object is repeated where removal stores its new list;
        // the two must agree, or removal would write to another holder than the one it read.
        if (!duk_is_object(ctx, -1)) {
            duk_pop(ctx);
            duk_push_global_object(ctx);
        }
        if (duk_get_prop_string(ctx, -1, kPageListenersKey)) {
            duk_remove(ctx, -2);
            return true;
        }
        duk_pop(ctx);
        if (!create) {
            duk_pop(ctx);
            return false;
        }
        // The array is duplicated so that one reference is stored on the holder and the other
        // stays for the caller once the holder is removed from the stack.
        duk_push_array(ctx);
        duk_dup_top(ctx);
        duk_put_prop_string(ctx, -3, kPageListenersKey);
        duk_remove(ctx, -2);
        return true;
    }

    // addEventListener (magic 1) and removeEventListener: entries [type, listener].
    static duk_ret_t eventListener(duk_context* ctx) {
        const bool add = duk_get_current_magic(ctx) == 1;
        const std::string type = pageArgument(ctx, 0);
        // A listener that is missing or not a function is ignored without an error. Arguments
        // after the second, such as capture options, are not looked at.
        if (!duk_is_callable(ctx, 1)) return 0;
        if (!pushListeners(ctx, add)) return 0;
        // Kept as an absolute index, since the loop pushes and pops above it.
        const duk_idx_t list = duk_get_top_index(ctx);
        const duk_size_t length = duk_get_length(ctx, list);
        for (duk_size_t i = 0; i < length; ++i) {
            duk_get_prop_index(ctx, list, static_cast<duk_uarridx_t>(i));
            duk_get_prop_index(ctx, -1, 0);
            duk_get_prop_index(ctx, -2, 1);
            // Both the type and the very same function must match; two functions with equal source
            // are different listeners.
            const bool same = pageStringAt(ctx, -2) == type && duk_strict_equals(ctx, -1, 1);
            duk_pop_3(ctx);
            if (!same) continue;
            if (add) return 0;  // once only
            // Removed by a new list, so a dispatch walking the old one is undisturbed.
            duk_push_array(ctx);
            // Copies all entries but the found one and closes the gap: with three entries and i =
            // 1, entry 0 goes to 0 and entry 2 to 1.
            duk_uarridx_t kept = 0;
            for (duk_size_t k = 0; k < length; ++k) {
                if (k == i) continue;
                duk_get_prop_index(ctx, list, static_cast<duk_uarridx_t>(k));
                duk_put_prop_index(ctx, -2, kept++);
            }
            duk_push_this(ctx);
            if (!duk_is_object(ctx, -1)) {
                duk_pop(ctx);
                duk_push_global_object(ctx);
            }
            // Puts the holder below the new list, the order in which the property store expects
            // them.
            duk_swap_top(ctx, -2);
            duk_put_prop_string(ctx, -2, kPageListenersKey);
            return 0;
        }
        if (!add) return 0;
        duk_push_array(ctx);
        pagePushString(ctx, type);
        duk_put_prop_index(ctx, -2, 0);
        duk_dup(ctx, 1);
        duk_put_prop_index(ctx, -2, 1);
        // Appended at the old length. A dispatch already walking this list read its length
        // beforehand, so a listener added by a listener first hears the next event.
        duk_put_prop_index(ctx, list, static_cast<duk_uarridx_t>(length));
        return 0;
    }

    static duk_ret_t preventDefault(duk_context* ctx) {
        // Works through `this`, so it has to be called on the event object. dispatch() reads the
        // property once all holders have been told.
        duk_push_this(ctx);
        duk_push_true(ctx);
        duk_put_prop_string(ctx, -2, "defaultPrevented");
        return 0;
    }
    static duk_ret_t stopPropagation(duk_context* ctx) {
        // The mark is read only at the end of dispatchTo, so the remaining listeners of the same
        // holder still run; the holders further out do not hear the event.
        duk_push_this(ctx);
        duk_push_true(ctx);
        duk_put_prop_string(ctx, -2, kPageStopKey);
        return 0;
    }

    static void pushEvent(duk_context* ctx, const std::string& type, WebNode* target) {
        duk_push_object(ctx);
        pagePushString(ctx, type);
        duk_put_prop_string(ctx, -2, "type");
        pushElement(ctx, target);
        duk_put_prop_string(ctx, -2, "target");
        duk_push_false(ctx);
        duk_put_prop_string(ctx, -2, "defaultPrevented");
        // Information for scripts only. How far an event really travels is decided by the `up`
        // argument of dispatch() and the path it collects.
        duk_push_boolean(ctx, type != "load");
        duk_put_prop_string(ctx, -2, "bubbles");
        duk_push_c_function(ctx, &preventDefault, 0);
        duk_put_prop_string(ctx, -2, "preventDefault");
        duk_push_c_function(ctx, &stopPropagation, 0);
        duk_put_prop_string(ctx, -2, "stopPropagation");
    }

    // Tells the event at `event` to the object at `holder`: its listeners of the type, then its
    // on<type> (a function, or for an element the attribute's text). False once propagation stopped.
    static bool dispatchTo(duk_context* ctx, duk_idx_t holder, duk_idx_t event, const std::string& type, std::uint32_t element) {
        // `holder` and `event` must be absolute stack indices, as values are pushed above them
        // throughout. `element` is the node whose on-attribute may serve as handler, 0 for none.
        ScriptContext& context = *ScriptContext::of(ctx);
        duk_dup(ctx, holder);
        duk_put_prop_string(ctx, event, "currentTarget");
        if (duk_get_prop_string(ctx, holder, kPageListenersKey) && duk_is_array(ctx, -1)) {
            const duk_idx_t list = duk_get_top_index(ctx);
            // Read once before the calls, so the walk covers the listeners present when this
            // holder's turn came.
            const duk_size_t length = duk_get_length(ctx, list);
            for (duk_size_t i = 0; i < length; ++i) {
                duk_get_prop_index(ctx, list, static_cast<duk_uarridx_t>(i));
                duk_get_prop_index(ctx, -1, 0);
                const bool matches = pageStringAt(ctx, -1) == type;
                duk_pop(ctx);
                if (!matches) {
                    duk_pop(ctx);
                    continue;
                }
                // Swaps the entry for its function, then adds the holder as `this` and the event
                // as the only argument. The result is popped unread: returning false from a
                // listener does not prevent the default, while from an on-handler it does.
                duk_get_prop_index(ctx, -1, 1);
                duk_remove(ctx, -2);
                duk_dup(ctx, holder);
                duk_dup(ctx, event);
                context.callProtected(1, type + " listener");
                duk_pop(ctx);
            }
        }
        duk_pop(ctx);
        // The handler property, else the attribute of `element` (the holder, or the body for
        // the window) compiled as a function of `event`.
        const std::string handler = "on" + type;
        // A function set by script wins over the attribute. The prototype's onclick is null, which
        // is not callable, so an element without its own handler goes on to the attribute.
        duk_get_prop_string(ctx, holder, handler.c_str());
        if (!duk_is_callable(ctx, -1)) {
            duk_pop(ctx);
            // Looked up now: a listener may have changed the tree.
            const WebNode* node = element ? page(ctx).dom_->node(element) : nullptr;
            const std::string* text = node ? node->attribute(handler) : nullptr;
            if (!text) {
                duk_push_undefined(ctx);
            } else {
                // The line breaks matter: an attribute ending in a // comment would otherwise
                // swallow the closing brace. "go()" for onclick becomes a function named onclick
                // whose middle line is go(). It is compiled anew for each event, so a changed
                // attribute takes effect at once.
                const std::string source = "(function " + handler + "(event) {\n" + *text + "\n})";
                const std::string name = pageWithoutQuery(page(ctx).address_) + " " + handler + " of <" + node->name + ">";
                // Pushed as the file name, which the compile call consumes; it leaves either the
                // compiled code or the error in its place.
                pagePushString(ctx, name);
                if (duk_pcompile_lstring_filename(ctx, DUK_COMPILE_EVAL, source.data(), source.size()) != 0) {
                    // A syntax error is reported and replaced by undefined, so exactly one value
                    // remains on this slot whichever branch was taken; the code below depends on
                    // that.
                    context.reportError(name);
                    duk_pop(ctx);
                    duk_push_undefined(ctx);
                } else {
                    duk_push_undefined(ctx);  // this of the eval code: the global object
                    // This first call only evaluates the parenthesised expression and yields the
                    // handler function. The handler itself runs further down, with the holder as
                    // `this`.
                    if (!context.callProtected(0, name)) {
                        duk_pop(ctx);
                        duk_push_undefined(ctx);
                    }
                }
            }
        }
        if (duk_is_callable(ctx, -1)) {
            duk_dup(ctx, holder);
            duk_dup(ctx, event);
            context.callProtected(1, handler);
            // Only the boolean false prevents the default; undefined, 0 or "" do not.
            if (duk_is_boolean(ctx, -1) && !duk_get_boolean(ctx, -1)) {
                duk_push_true(ctx);
                duk_put_prop_string(ctx, event, "defaultPrevented");
            }
        }
        duk_pop(ctx);
        // The lookup pushes a value whether or not the mark exists, so the single pop fits both
        // cases.
        const bool stopped = duk_get_prop_string(ctx, event, kPageStopKey) && duk_to_boolean(ctx, -1);
        duk_pop(ctx);
        return !stopped;
    }

    // Tells the event to the element and every one above it, then to the document and the
    // window (`up` false: to the window only). Leaves nothing; answers defaultPrevented.
    static bool dispatch(duk_context* ctx, const std::string& type, WebNode* target, bool up) {
        // The event object stays at this index for the whole journey, so marks set by one holder
        // are seen at the next.
        pushEvent(ctx, type, target);
        const duk_idx_t event = duk_get_top_index(ctx);
        // The path is taken first: a handler may change the tree (a text set frees what was under it).
        std::vector<std::uint32_t> path;
        // Ordered from the target outwards: a link inside a paragraph gives link, paragraph, body,
        // html. The walk ends before a node with id 0, the value that stands for no element in
        // dispatchTo. With a null target the path is empty.
        for (WebNode* node = target; node && node->isElement() && node->id != 0; node = node->parent) path.push_back(node->id);
        bool going = true;
        for (std::size_t i = 0; going && i < path.size(); ++i) {
            WebNode* node = page(ctx).dom_->node(path[i]);
            // An element freed by an earlier handler is skipped, and those further out still hear
            // the event.
            if (!node) continue;
            pushElement(ctx, node);
            going = dispatchTo(ctx, duk_get_top_index(ctx), event, type, path[i]);
            duk_pop(ctx);
        }
        if (going && up) {
            pushStashed(ctx, "document");
            going = dispatchTo(ctx, duk_get_top_index(ctx), event, type, 0);
            duk_pop(ctx);
        }
        if (going) {
            // <body onload> is the window's handler.
            const WebNode* body = type == "load" ? page(ctx).dom_->body() : nullptr;
            // The window comes last, so nobody is left to be held back and the answer of
            // dispatchTo is not needed. For "load" the body's id is passed along while the holder
            // stays the global object, so the body's onload text runs with the window as `this`.
            duk_push_global_object(ctx);
            dispatchTo(ctx, duk_get_top_index(ctx), event, type, body ? body->id : 0);
            duk_pop(ctx);
        }
        duk_get_prop_string(ctx, event, "defaultPrevented");
        const bool prevented = duk_to_boolean(ctx, -1);
        // Takes both the flag and the event off, leaving the stack as it was on entry.
        duk_pop_2(ctx);
        return prevented;
    }

    // ---- Setting up ----

    using Native = duk_ret_t (*)(duk_context*);

    static void defineAccessor(duk_context* ctx, duk_idx_t object, const char* name, Native getter, Native setter, int magic) {
        // A relative index such as -1 would point elsewhere after the pushes below, so it is made
        // absolute first.
        object = duk_normalize_index(ctx, object);
        duk_push_string(ctx, name);
        // Key, getter and setter must be pushed in this order, and the flags must say which are
        // present, because duk_def_prop consumes exactly those. Without a setter an assignment is
        // ignored, or throws in strict code.
        duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_SET_ENUMERABLE;
        duk_push_c_function(ctx, getter, 0);
        duk_set_magic(ctx, -1, magic);
        if (setter) {
            duk_push_c_function(ctx, setter, 1);
            duk_set_magic(ctx, -1, magic);
            flags |= DUK_DEFPROP_HAVE_SETTER;
        }
        duk_def_prop(ctx, object, flags);
    }

    static void defineProperty(duk_context* ctx, duk_idx_t object, const char* name, PageProperty property, bool settable) {
        defineAccessor(ctx, object, name, &get, settable ? &set : nullptr, static_cast<int>(property));
    }

    static void defineMethod(duk_context* ctx, duk_idx_t object, const char* name, Native function, int magic = 0) {
        object = duk_normalize_index(ctx, object);
        // With DUK_VARARGS the stack holds just the arguments that were passed, with no padding by
        // undefined.
        duk_push_c_function(ctx, function, DUK_VARARGS);
        duk_set_magic(ctx, -1, magic);
        duk_put_prop_string(ctx, object, name);
    }

    // Shared by the element prototype and the document; the same functions tell the two apart by
    // `this`.
    static void defineQueries(duk_context* ctx, duk_idx_t object) {
        defineMethod(ctx, object, "getElementsByTagName", &getElementsByTagName);
        defineMethod(ctx, object, "querySelector", &querySelector, 1);
        defineMethod(ctx, object, "querySelectorAll", &querySelector, 0);
        defineMethod(ctx, object, "addEventListener", &eventListener, 1);
        defineMethod(ctx, object, "removeEventListener", &eventListener, 0);
    }

    static void install(duk_context* ctx) {
        // Has to run once, before any script, as the bindings read the prototypes, the location
        // and the document from the stash. Each block builds one object and stores it there under
        // the name pushStashed is given.
        duk_push_heap_stash(ctx);
        const duk_idx_t stash = duk_get_top_index(ctx);
        // A bare object has no prototype, so a lookup by node id finds only wrappers that were put
        // there.
        duk_push_bare_object(ctx);
        duk_put_prop_string(ctx, stash, "elements");

        // Elements.
        duk_push_object(ctx);
        const std::pair<const char*, PageProperty> readable[] = {
            {"tagName", PageProperty::TagName}, {"nodeName", PageProperty::TagName}, {"protocol", PageProperty::Protocol},
            {"host", PageProperty::Host}, {"hostname", PageProperty::Hostname}, {"port", PageProperty::Port},
            {"pathname", PageProperty::Pathname}, {"search", PageProperty::Search}, {"hash", PageProperty::Hash},
            {"style", PageProperty::Style},
        };
        for (const auto& [name, property] : readable) defineProperty(ctx, -1, name, property, false);
        const std::pair<const char*, PageProperty> settable[] = {
            {"id", PageProperty::Id}, {"className", PageProperty::ClassName}, {"textContent", PageProperty::TextContent},
            {"innerText", PageProperty::InnerText}, {"href", PageProperty::Href}, {"src", PageProperty::Src},
        };
        for (const auto& [name, property] : settable) defineProperty(ctx, -1, name, property, true);
        defineMethod(ctx, -1, "getAttribute", &getAttribute);
        defineMethod(ctx, -1, "setAttribute", &setAttribute);
        defineMethod(ctx, -1, "removeAttribute", &removeAttribute);
        defineMethod(ctx, -1, "hasAttribute", &hasAttribute);
        defineQueries(ctx, -1);
        // Makes onclick read as null until a script assigns it. The assignment then creates a
        // property on that one wrapper and leaves the shared prototype alone.
        duk_push_null(ctx);
        duk_put_prop_string(ctx, -2, "onclick");
        duk_put_prop_string(ctx, stash, "elementPrototype");

        duk_push_object(ctx);
        defineProperty(ctx, -1, "display", PageProperty::Display, true);
        duk_put_prop_string(ctx, stash, "stylePrototype");

        // location.
        duk_push_object(ctx);
        // Reading goes by the magic, whereas setLocation ignores it, so assigning location.href
        // does the same as assigning location itself.
        defineAccessor(ctx, -1, "href", &locationPart, &setLocation, static_cast<int>(PageProperty::Href));
        const std::pair<const char*, PageProperty> parts[] = {
            {"protocol", PageProperty::Protocol}, {"host", PageProperty::Host}, {"hostname", PageProperty::Hostname},
            {"port", PageProperty::Port}, {"pathname", PageProperty::Pathname}, {"search", PageProperty::Search},
            {"hash", PageProperty::Hash}, {"origin", PageProperty::Origin},
        };
        for (const auto& [name, property] : parts) defineAccessor(ctx, -1, name, &locationPart, nullptr, static_cast<int>(property));
        defineMethod(ctx, -1, "assign", &locationCall, 0);
        defineMethod(ctx, -1, "replace", &locationCall, 1);
        defineMethod(ctx, -1, "reload", &locationCall, 2);
        defineMethod(ctx, -1, "toString", &locationCall, 3);
        duk_put_prop_string(ctx, stash, "location");

        // document.
        duk_push_object(ctx);
        defineProperty(ctx, -1, "title", PageProperty::Title, true);
        defineProperty(ctx, -1, "URL", PageProperty::URL, false);
        defineProperty(ctx, -1, "body", PageProperty::Body, false);
        defineProperty(ctx, -1, "documentElement", PageProperty::DocumentElement, false);
        defineAccessor(ctx, -1, "location", &getLocation, &setLocation, 0);
        defineMethod(ctx, -1, "getElementById", &getElementById);
        defineQueries(ctx, -1);
        // One reference goes to the stash and the other becomes the global `document` below.
        // Events are sent to the stashed one, even if a script has overwritten the global.
        duk_dup_top(ctx);
        duk_put_prop_string(ctx, stash, "document");

        // window: the global object.
        duk_push_global_object(ctx);
        // Brings the global object beneath the document so that the latter can be stored as its
        // property.
        duk_swap_top(ctx, -2);
        duk_put_prop_string(ctx, -2, "document");
        // The global object refers to itself, so window, self and the bare global scope are one
        // object, and listeners added through either name share one list.
        duk_push_global_object(ctx);
        duk_put_prop_string(ctx, -2, "window");
        duk_push_global_object(ctx);
        duk_put_prop_string(ctx, -2, "self");
        defineAccessor(ctx, -1, "location", &getLocation, &setLocation, 0);
        duk_push_object(ctx);
        defineProperty(ctx, -1, "userAgent", PageProperty::UserAgent, false);
        duk_put_prop_string(ctx, -2, "navigator");
        defineMethod(ctx, -1, "addEventListener", &eventListener, 1);
        defineMethod(ctx, -1, "removeEventListener", &eventListener, 0);
        duk_push_null(ctx);
        duk_put_prop_string(ctx, -2, "onload");
        // Removes the global object and the stash, leaving the stack balanced.
        duk_pop_2(ctx);
    }
};

WebPageScript::WebPageScript(std::string_view html, std::string address, WebPageScriptHost& host)
    : WebPageScript(html, std::move(address), host, ScriptLimits{}) {}

// base_ is copied from address_, and members are initialised in the order of their declaration, so
// address_ has to be declared before base_.
WebPageScript::WebPageScript(std::string_view html, std::string address, WebPageScriptHost& host,
                             const ScriptLimits& limits)
    : address_(std::move(address)), base_(address_), host_(host) {
    // Only a view of the caller's text, cut at the maximum length. The shortened copy from the
    // nesting step, if there is one, is parsed in its place and lives until the end of the
    // constructor.
    const std::string_view text = html.substr(0, std::min<std::size_t>(html.size(), kWebPageMaximumLength));
    const std::optional<std::string> cut = cutWebNesting(text);
    dom_ = std::make_unique<WebDOM>(cut ? std::string_view(*cut) : text);
    // The first base element that has an href decides; one without is passed over. It must be
    // settled before the scripts are collected, since their src is resolved against it.
    for (WebNode* base : dom_->elementsByTagName(nullptr, "base")) {
        if (const std::string* href = base->attribute("href")) {
            base_ = resolveWebReference(address_, pageTrim(*href));
            break;
        }
    }
    context_ = std::make_unique<ScriptContext>("web page", limits);
    // The context keeps a plain pointer to this object, which therefore has to stay at one address
    // as long as scripts can run.
    context_->setHostData(this);
    context_->installConsole();
    context_->installTimers();
    Bindings::install(context_->duktape());

    const std::string page = pageWithoutQuery(address_);
    const std::string pageHost = NSString::lowercaseString(NSURL::URLWithString(address_) ? NSURL::URLWithString(address_)->host().value_or("") : "");
    std::size_t number = 0;
    for (WebNode* script : dom_->elementsByTagName(nullptr, "script")) {
        // Counts all script elements, including those skipped below, so "script 3" in a log is the
        // third one in the page and not the third that ran.
        ++number;
        if (!pageRunsType(script->attribute("type"))) continue;
        // The limit applies to scripts accepted so far; data blocks and scripts of other hosts do
        // not use it up.
        if (sources_.size() >= kWebPageMaximumScripts) {
            log::warn("web page {}: more than {} scripts; the rest do not run", page, kWebPageMaximumScripts);
            break;
        }
        WebPageScriptSource source;
        if (const std::string* src = script->attribute("src")) {
            const std::string address = resolveWebReference(base_, pageTrim(*src));
            auto url = NSURL::URLWithString(address);
            const std::string scheme = url && url->scheme() ? NSString::lowercaseString(*url->scheme()) : std::string();
            const std::string host = url ? NSString::lowercaseString(url->host().value_or("")) : std::string();
            // An external script must be http or https and have the page's own host name, compared
            // in lower case; a subdomain counts as another host. The test for an empty host
            // matters when the page has none, as two empty names would compare equal.
            if ((scheme != "http" && scheme != "https") || host.empty() || host != pageHost) {
                log::info("web page {}: the script {} of another host does not run", page, pageWithoutQuery(address));
                continue;
            }
            source.address = address;
            source.name = pageWithoutQuery(address);
            // Only the address is known at this point. run() passes over the entry unless its text
            // has arrived and the flag has been set by then.
            source.loaded = false;
        } else {
            source.text = WebDOM::textContent(*script);
            source.name = page + " script " + std::to_string(number);
        }
        sources_.push_back(std::move(source));
    }
}

// Defined here, where WebDOM and ScriptContext are complete types, as their owning pointers need
// that to delete them.
WebPageScript::~WebPageScript() = default;

void WebPageScript::run() {
    // Scripts run in page order, and the result of one is not looked at, so a failing script does
    // not keep the next from its turn. The events follow only after all of them, when their
    // listeners are in place.
    for (const auto& source : sources_) {
        if (source.loaded) context_->evaluate(source.text, source.name);
    }
    for (const char* type : {"DOMContentLoaded", "load"}) {
        context_->enter(
            [&](duk_context* ctx) {
                // There is no target element: DOMContentLoaded goes to the document and then the
                // window, "load" to the window alone.
                Bindings::dispatch(ctx, type, nullptr, std::string_view(type) != "load");
                // dispatch() leaves nothing on the stack, so undefined is pushed as the result of
                // the callback.
                duk_push_undefined(ctx);
            },
            type);
    }
}

std::string WebPageScript::evaluate(const std::string& source) {
    const ScriptOutcome outcome = context_->evaluate(source, "evaluated script");
    // A failed script and one whose result is empty text both give "", so the caller cannot tell
    // them apart.
    return outcome.ok ? outcome.text : std::string();
}

bool WebPageScript::hasInlineHandlers() const {
    // Only attributes present in the tree count: the body's onload, or an onclick on any element.
    // Listeners and handler functions set by scripts are not noticed. The search stops at the
    // first match.
    if (const WebNode* body = dom_->body(); body && body->attribute("onload")) return true;
    return !dom_->select(nullptr, "[onclick]", true).value_or(std::vector<WebNode*>{}).empty();
}

bool WebPageScript::click(std::uint32_t node) {
    // Returns true when the default action should go ahead, which is also the answer for an
    // unknown node or one with id 0, as nobody could have prevented it.
    WebNode* target = dom_->node(node);
    // A text is tapped through the element that holds it.
    if (target && !target->isElement()) target = target->parent;
    if (!target || !target->isElement() || target->id == 0) return true;
    // Assigned only when the dispatch runs to its end; if it is cut short, the value stays false
    // and the default action goes ahead.
    bool prevented = false;
    context_->enter(
        [&](duk_context* ctx) {
            prevented = Bindings::dispatch(ctx, "click", target, true);
            duk_push_undefined(ctx);
        },
        "click");
    return !prevented;
}

// Written from the tree as it is now, so it includes what scripts have changed, not the text the
// page was made from.
std::string WebPageScript::html() const { return dom_->html(true); }

std::uint64_t WebPageScript::version() const { return dom_->version(); }

}  // namespace platform
