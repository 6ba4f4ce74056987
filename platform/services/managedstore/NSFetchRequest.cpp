/*
 * Keeps a request's predicate together with the reason it could not be parsed, and describes the
 * request as text. A request holds a predicate or a parse error but not both, and the context
 * looks at the error before it uses the predicate.
 */
#include "platform/services/managedstore/NSFetchRequest.h"

#include "platform/foundation/text/NSPredicate.h"

void NSFetchRequest::setPredicate(std::shared_ptr<NSPredicate> predicate) {
    predicate_ = std::move(predicate);
    // An error left by an earlier format would keep failing fetches although the new predicate is
    // good.
    predicateError_ = nullptr;
}

void NSFetchRequest::setPredicateWithFormatArgumentArray(std::string_view format, const ValueArray& arguments) {
    NSErrorPtr error;
    predicate_ = NSPredicate::predicateWithFormatArgumentArray(format, arguments, &error);
    // A null predicate alone means no filter, so a failed parse that gave no reason still gets an
    // error here.
    predicateError_ = predicate_ ? nullptr
                                 : (error ? error
                                          : NSError::errorWithDomain(NSCocoaErrorDomain, 0,
                                                                     "Unable to parse the format \"" +
                                                                         std::string(format) + "\""));
}

std::string NSFetchRequest::description() const {
    std::string out = "<NSFetchRequest entity: " + entityName_ + "; predicate: (" +
                      (predicate_ ? predicate_->predicateFormat() : std::string("null")) + "); sortDescriptors: (";
    for (std::size_t i = 0; i < sortDescriptors_.size(); ++i)
        out += (i ? ", " : "") + (sortDescriptors_[i] ? sortDescriptors_[i]->description() : std::string("null"));
    return out + "); limit: " + std::to_string(fetchLimit_) + ">";
}
