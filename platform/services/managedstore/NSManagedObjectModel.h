#pragma once
// A managed object model: the entities of a store. Models are declared in code and
// registered under the name the app loads them by (the "<name>.momd" resource of the
// original), so loading a model by name finds the declaration.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/managedstore/NSEntityDescription.h"

class NSManagedObjectModel : public NSObject {
public:
    NSManagedObjectModel() = default;

    // Adds an entity (replacing one of the same name); returns the model.
    NSManagedObjectModel& addEntity(std::shared_ptr<NSEntityDescription> entity);
    const std::vector<std::shared_ptr<NSEntityDescription>>& entities() const { return entities_; }
    // nullptr when the model has no such entity.
    std::shared_ptr<NSEntityDescription> entityNamed(std::string_view name) const;

    // Registers how to make the model of a name (a later registration replaces it).
    static bool registerModelNamed(std::string name, std::function<std::shared_ptr<NSManagedObjectModel>()> make);
    // The model of that name, made once; nullptr when no model has the name. A path or file
    // name is read by its last component without the ".momd" extension.
    static std::shared_ptr<NSManagedObjectModel> modelNamed(std::string_view name);

private:
    std::vector<std::shared_ptr<NSEntityDescription>> entities_;
};
