#pragma once
// A table cell that holds a carousel of advertisements filling its content (adView); whoever
// shows it gives the carousel its data source and delegate.

#include <memory>

#include "ui/KLTableViewCell.h"

class KLCarouselView;

class KLAdHeaderCell : public KLTableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void initWithFrame(const CGRect& frame) override;

    const std::shared_ptr<KLCarouselView>& adView() const { return adView_; }
    void setAdView(std::shared_ptr<KLCarouselView> view);

private:
    void addCarousel();

    std::shared_ptr<KLCarouselView> adView_;
};
