// The brand and model lists against a scripted operator: grouping by letter (case-insensitive
// order, server order kept, brands without a letter left out), the week-long cache on both
// sides of its end, an empty answer not kept, models by brand with late replies landing on
// their own brand, a model chosen handed back unchanged.

#include "shell/session/AccountTestFixture_test.h"

#include "certification/KLCarBrandListController.h"
#include "core/session/KLAuth.h"
#include "core/store/KLLocalCache.h"

namespace {

class RecordingBrandDelegate : public NSObject, public KLCarBrandListControllerDelegate {
public:
    void cartypeSelected(const ValueDictionary& model) override { models.push_back(model); }
    std::vector<ValueDictionary> models;
};

constexpr const char* kBrands = R"({"code":0,"list":[
    {"id":"2","name":"北辰","letter":"B"},
    {"id":"1","name":"艾朗","letter":"a"},
    {"id":"3","name":"博翼","letter":"B"},
    {"id":"9","name":"无字母"},
    {"id":"5","name":"华岳","letter":"H"}]})";

constexpr const char* kModels = R"({"code":0,"list":[
    {"id":202,"brand_name":"北辰","model":"远航GT"},
    {"id":201,"brand_name":"北辰","model":"星河"},
    {"id":299,"brand_name":"北辰"},
    {"id":101,"brand_name":"艾朗","model":"风行S"}]})";

class BrandListTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        KLAuth::saveSession("C501", "tk-501");
        answer("/Common/carTypeList", kBrands);
        answer("/Common/getCarTypeModel", kModels);
    }
    std::shared_ptr<KLCarBrandListController> openList() {
        auto list = alloc<KLCarBrandListController>();
        list->init();
        nav->pushViewController(list, false);
        ui.settle();
        settleReplies();
        return list;
    }
    std::size_t asked(const char* path) const { return peer.requestsTo(std::string("/V3") + path).size(); }
    std::vector<std::string> brandNames(const std::shared_ptr<KLCarBrandListController>& list) {
        std::vector<std::string> names;
        auto source = list->dataSource();
        const auto keys = source->allBrandKeys();
        for (std::size_t s = 0; s < keys.size(); ++s) {
            const NSInteger rows = source->tableViewNumberOfRowsInSection(list->tableView(), static_cast<NSInteger>(s));
            for (NSInteger r = 0; r < rows; ++r) {
                names.push_back(source->carBrandNameAtIndexPath(NSIndexPath::indexPathForRowInSection(r, static_cast<NSInteger>(s))));
            }
        }
        return names;
    }
};

TEST_F(BrandListTest, BrandsByLetterCachedForAWeek) {
    auto list = openList();
    ASSERT_EQ(asked("/Common/carTypeList"), 1u);
    EXPECT_EQ(list->dataSource()->allBrandKeys(), (std::vector<std::string>{"a", "B", "H"}));
    EXPECT_EQ(brandNames(list), (std::vector<std::string>{"艾朗", "北辰", "博翼", "华岳"}));
    EXPECT_EQ(list->dataSource()->sectionIndexTitlesForTableView(list->tableView()), list->dataSource()->allBrandKeys());
    nav->popToRootViewControllerAnimated(false);
    ui.settle();

    // Within the week the cache answers, even though the server's list has changed.
    answer("/Common/carTypeList", R"({"code":0,"list":[{"id":"7","name":"启明","letter":"Q"}]})");
    ui.advance(kCarListCacheSeconds - 1);
    list = openList();
    EXPECT_EQ(asked("/Common/carTypeList"), 1u);
    EXPECT_EQ(brandNames(list).size(), 4u);
    nav->popToRootViewControllerAnimated(false);
    ui.settle();

    // After it, the server again.
    ui.advance(2);
    list = openList();
    EXPECT_EQ(asked("/Common/carTypeList"), 2u);
    EXPECT_EQ(brandNames(list), std::vector<std::string>{"启明"});
}

TEST_F(BrandListTest, AnEmptyOrFailedListIsNotKept) {
    struct Row {
        const char* what;
        const char* body;
    };
    const Row rows[] = {{"empty", R"({"code":0,"list":[]})"}, {"no list", R"({"code":0})"}, {"refused", R"({"code":215})"}};
    std::size_t expected = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        answer("/Common/carTypeList", row.body);
        auto list = openList();
        EXPECT_EQ(asked("/Common/carTypeList"), ++expected);
        EXPECT_TRUE(brandNames(list).empty());
        EXPECT_FALSE(KLLocalCache::defaultCache()->cacheForKey(kCarBrandCacheKey));
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
    // The next opening asks again and keeps a real list.
    answer("/Common/carTypeList", kBrands);
    openList();
    EXPECT_EQ(asked("/Common/carTypeList"), expected + 1);
    EXPECT_TRUE(KLLocalCache::defaultCache()->cacheForKey(kCarBrandCacheKey));
}

TEST_F(BrandListTest, ModelsOfTheBrandAndTheChoiceHandedBack) {
    auto delegate = alloc<RecordingBrandDelegate>();
    auto list = openList();
    list->setDelegate(delegate);
    auto panel = list->typePicker();
    ASSERT_TRUE(panel);

    // Two brands tapped before the model list arrives: two requests, and each reply shows the
    // models of the brand it was asked for.
    list->reloadSubPickerByBrandName("艾朗");
    list->reloadSubPickerByBrandName("北辰");
    settleReplies();
    EXPECT_EQ(asked("/Common/getCarTypeModel"), 2u);
    auto source = panel->typeDataSource();
    ASSERT_FALSE(source->carTypes().empty());
    const auto shownBrand = source->carTypes()[0]["brand_name"].stringValue();
    for (const Value& model : source->carTypes()) EXPECT_EQ(model["brand_name"].stringValue(), shownBrand);
    list->reloadSubPickerByBrandName("北辰");
    ASSERT_EQ(source->carTypes().size(), 2u) << "a model without a name is never listed";
    EXPECT_EQ(source->modelNameAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)), "远航GT");
    EXPECT_EQ(source->modelNameAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 1)), "星河");

    // Held from now on: no more requests; a brand without models shows an empty panel.
    list->reloadSubPickerByBrandName("华岳");
    EXPECT_EQ(asked("/Common/getCarTypeModel"), 2u);
    EXPECT_TRUE(source->carTypes().empty());

    // A model chosen goes back as received and the list closes.
    list->reloadSubPickerByBrandName("北辰");
    list->tableViewDidSelectRowAtIndexPath(panel->tableView(), NSIndexPath::indexPathForRowInSection(0, 1));
    ui.settle();
    ASSERT_EQ(delegate->models.size(), 1u);
    EXPECT_EQ(delegate->models[0]["id"].intValue(), 201);
    EXPECT_EQ(delegate->models[0]["brand_name"].stringValue(), "北辰");
    EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(BrandListTest, AModelReplyWithoutListChangesNothing) {
    answer("/Common/getCarTypeModel", R"({"code":0})");
    auto list = openList();
    list->reloadSubPickerByBrandName("北辰");
    settleReplies();
    EXPECT_EQ(asked("/Common/getCarTypeModel"), 1u);
    EXPECT_FALSE(list->typePicker()->allCarTypes());
    EXPECT_TRUE(list->typePicker()->typeDataSource()->carTypes().empty());
    EXPECT_FALSE(KLLocalCache::defaultCache()->cacheForKey(kCarModelCacheKey));
    ui.advance(60);
    EXPECT_EQ(asked("/Common/getCarTypeModel"), 1u) << "nothing asks again by itself";
}

}  // namespace
