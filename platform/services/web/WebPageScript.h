#pragma once
// The scripts of one loaded page: its own script context (ScriptContext.h: 32 MiB, 200 ms an
// entry) over the page's document tree (WebDOM.h), with the DOM a page's scripts use:
//
//   window (the global object; also `self`): document, location (read, and assigned to go
//     somewhere), navigator.userAgent, console, setTimeout/setInterval/clearTimeout/
//     clearInterval, onload (also <body onload>), addEventListener/removeEventListener ("load",
//     "DOMContentLoaded", and "click" as it bubbles up);
//   document: title (read, and set: the <title> element's text), URL, body, documentElement,
//     location, getElementById,
//     getElementsByTagName, querySelector, querySelectorAll (simple selectors, WebDOM.h),
//     addEventListener/removeEventListener;
//   location: href (read and assigned), protocol, host, hostname, port, pathname, search,
//     hash, origin, assign, replace, reload, toString;
//   elements: tagName, id, className, textContent and innerText (read and set), href and src
//     (resolved against the page), the URL parts of a link (protocol, host, hostname, port,
//     pathname, search, hash), style.display, getAttribute, setAttribute, removeAttribute,
//     hasAttribute, getElementsByTagName, querySelector, querySelectorAll, onclick (a function
//     or the attribute's text), addEventListener/removeEventListener.
// Lists are plain arrays, taken when asked. Not built: creating, moving or removing elements,
// innerHTML, forms, other styles, layout sizes, XMLHttpRequest and the other web interfaces.
//
// Scripts run in page order: inline ones, and those with src= (resolved) on the page's own
// host, whose text the view loads (sources(): the ones to load are marked). A script whose type
// is not JavaScript does not run; neither does a src= of another host or another scheme.
// After the last one, "DOMContentLoaded" and "load" are told. Navigations the scripts ask for
// (location set, assign, replace, reload) and every change of the tree go to the host, which
// takes them later, outside the script. What the scripts put into the tree counts against its
// budget (WebDOM.h): a change past it throws a RangeError in the script, logged once a page.
//
// click(node) is a tap on an element: "click" listeners and onclick of the element and of each
// element above it, then of the document and the window, until one stops the propagation; a
// handler that calls preventDefault() or whose onclick returns false keeps the default action
// (a link's navigation) from happening. An inline handler attribute (onclick="...") is compiled
// when its event comes, as a function of `event` called with `this` the element.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ScriptContext;
struct ScriptLimits;
class WebDOM;

// A page's external scripts are loaded within these bounds; more, or longer, are left out.
inline constexpr std::size_t kWebPageMaximumScripts = 64;
inline constexpr std::size_t kWebPageMaximumScriptLength = 1024 * 1024;

class WebPageScriptHost {
public:
    virtual ~WebPageScriptHost() = default;
    // The page goes to an address (resolved), in place of its history entry when `replace`.
    virtual void pageScriptNavigates(const std::string& address, bool replace) = 0;
    virtual void pageScriptReloads() = 0;
    // The tree changed: lay the page out and draw it again.
    virtual void pageScriptChanged() = 0;
    virtual std::string pageScriptUserAgent() = 0;
};

struct WebPageScriptSource {
    std::string name;     // how errors name it: the page (its address without query) and the script's number, or its src
    std::string text;     // an inline script's text, or an external one's once loaded
    std::string address;  // an external script's address ("" for inline)
    bool loaded = true;   // false for an external one until its text is given
};

class WebPageScript {
public:
    // `address` is the page's (with its query: location shows what the page was loaded with).
    WebPageScript(std::string_view html, std::string address, WebPageScriptHost& host);
    // With other limits for the page's script heap and time budget (ScriptContext.h).
    WebPageScript(std::string_view html, std::string address, WebPageScriptHost& host, const ScriptLimits& limits);
    ~WebPageScript();
    WebPageScript(const WebPageScript&) = delete;
    WebPageScript& operator=(const WebPageScript&) = delete;

    // The scripts that will run, in order; the view fills in the external ones' texts.
    std::vector<WebPageScriptSource>& sources() { return sources_; }
    // Runs them (an external one that did not load is skipped), then tells the page it loaded.
    void run();
    // A text evaluated in the page: its result as text, "" for undefined, null or an error.
    std::string evaluate(const std::string& source);
    // A click on the element with this node id (a text's: on the element that holds it); false
    // when a handler prevented the default.
    bool click(std::uint32_t node);
    // Whether an element has a handler attribute an event of the page reaches (onclick, or the
    // body's onload): such a page needs its context without a script element.
    bool hasInlineHandlers() const;

    const WebDOM& dom() const { return *dom_; }
    ScriptContext& context() { return *context_; }
    // The page as markup for the layout engine, every element marked with its node.
    std::string html() const;
    // Counts the tree's changes: the layout is of the tree when it read this.
    std::uint64_t version() const;

    struct Bindings;

private:
    friend struct Bindings;
    std::string address_;
    std::string base_;  // what references resolve against: <base href>, else the address
    WebPageScriptHost& host_;
    std::unique_ptr<WebDOM> dom_;
    std::unique_ptr<ScriptContext> context_;
    std::vector<WebPageScriptSource> sources_;
    bool treeFullLogged_ = false;
};

}  // namespace platform
