/*
 * Fills car photo records in two ways: through the general JSON mapping, from the field tables
 * here, or from a plain dictionary Value.
 */
#include "core/model/CarPhotoInfoEntity.h"

KL_MODEL_DEFINE(CarPhotoInfoEntity, KL_FIELD(photo_id), KL_FIELD(user_cid), KL_FIELD(carPhotoUrl),
                KL_FIELD(carPhotoInfo), KL_FIELD(carPhotoState))

KL_MODEL_DEFINE(CarPhotoInfoListEntity, KL_FIELD(carPhotoInfos))

std::shared_ptr<CarPhotoInfoEntity> CarPhotoInfoEntity::initWithDict(const Value& dictionary) {
    // A value that is no dictionary skips the loop, so the record keeps what it held.
    if (const ValueDictionary* entries = dictionary.dictionary()) {
        // Walking the schema means a field added to the table above is read here too.
        for (const auto& entry : modelSchema().entries()) {
            const Value* value = entries->find(entry.key);
            if (value && !value->isNothing()) entry.field.set(*this, *value);
        }
    }
    return self<CarPhotoInfoEntity>();
}

std::shared_ptr<CarPhotoInfoEntity> CarPhotoInfoEntity::carinfoWithDict(const Value& dictionary) {
    return alloc<CarPhotoInfoEntity>()->initWithDict(dictionary);
}
