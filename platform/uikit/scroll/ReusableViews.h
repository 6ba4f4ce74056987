#pragma once
// What lists share about reusable views (cells, headers, footers): what is registered for a
// reuse identifier (a class by name, or a nib by name) and the queue of views waiting to be
// reused, per identifier.
//
// Nibs: a nib name is turned into a view by the nib loader the controller layer installs; the
// default loader makes an object of the class with the nib's name (the usual convention of
// cell nibs), gives it initFromNib and awakeFromNib.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

namespace platform {

using NibViewLoader = std::function<UIViewRef(const std::string& nibName)>;
// An empty function restores the default loader.
void setNibViewLoader(NibViewLoader loader);
// The loader that serves when none is set above and that stays across resets (the nib
// registry installs it); a nib it cannot make falls back to the class named like the nib.
void setBaseNibViewLoader(NibViewLoader loader);
// The nib's top view, or nullptr (logged) when nothing of that name can be made.
UIViewRef loadViewFromNib(const std::string& nibName);

class ReusableViewRegistry {
public:
    // A class by its registered name (NSClassFromString); an unknown name is logged and kept
    // out.
    void registerClass(const std::string& identifier, Class cls);
    void registerNib(const std::string& identifier, const std::string& nibName);
    // A class known to the compiler: its factory.
    void registerFactory(const std::string& identifier, std::function<UIViewRef()> factory);
    // A null class or empty nib name removes the registration.
    void unregister(const std::string& identifier);
    bool isRegistered(const std::string& identifier) const { return entries_.contains(identifier); }

    // A new view for the identifier: from the nib (ready, fromNib = true), or made by the
    // class and still to be initialised (fromNib = false); nullptr when nothing is
    // registered or the class does not make a view.
    struct Made {
        UIViewRef view;
        bool fromNib = false;
    };
    Made make(const std::string& identifier) const;

    // ---- The queue ----
    void enqueue(const std::string& identifier, const UIViewRef& view);
    // The oldest queued view of the identifier, or nullptr.
    UIViewRef dequeue(const std::string& identifier);
    std::size_t queuedCount(const std::string& identifier) const;
    std::size_t queuedCount() const;
    void clearQueue() { queue_.clear(); }

private:
    struct Entry {
        Class cls = nullptr;
        std::string nib;
        std::function<UIViewRef()> factory;
    };
    std::map<std::string, Entry> entries_;
    std::map<std::string, std::vector<UIViewRef>> queue_;
};

}  // namespace platform
