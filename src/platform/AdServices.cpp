/*
 * Plays banners, interstitials and rewarded videos inside the game, with outcomes steered by
 * settings such as fill, watchToEnd and forcedResult. Loads and showings queue their reports
 * through AdServiceHost::post(), and the host's update() delivers them, so no listener runs inside
 * the load() or show() that caused the report. Where no outcome is set, the host puts up an
 * overlay with a countdown: running out counts as watched, while a skip or a newer overlay counts
 * as not watched. AdServiceHost::of() finds or makes the host, whose node outlives scene loads.
 */
#include "platform/AdServices.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/TemplateStore.h"

namespace luma {

namespace {

// A stand-in banner: its loads report success or failure as the network is set.
// Reports go through the host's queue, so they reach listeners on the next frame.
class LocalBanner : public BannerAd, public std::enable_shared_from_this<LocalBanner> {
public:
    LocalBanner(LocalAdNetwork& net, std::string unit) : net_(net), unit_(std::move(unit)) {}

    void load(const AdRequest& request) override {
        if (destroyed_) return;
        net_.requests.push_back({"banner", unit_, request});
        // The outcome is fixed when the load is asked for; changing fill or failMessage before the
        // report is delivered does not alter it.
        bool ok = net_.fill;
        std::string msg = net_.failMessage;
        // The queued report does not keep the banner alive: one released or destroyed before
        // delivery reports nothing.
        std::weak_ptr<LocalBanner> self = weak_from_this();
        net_.host().post([self, ok, msg] {
            auto b = self.lock();
            if (!b || b->destroyed_) return;
            if (ok)
                b->onAdLoaded.raise();
            else
                b->onAdFailedToLoad.raise(msg);
        });
    }
    void show() override {
        if (destroyed_) return;
        net_.bannerVisible = true;
        net_.host().setBannerVisible(true);
    }
    void hide() override {
        if (destroyed_) return;
        net_.bannerVisible = false;
        net_.host().setBannerVisible(false);
    }
    void destroy() override {
        if (destroyed_) return;
        // Must come before destroyed_ is set, because hide() does nothing on a destroyed banner
        // and the strip would stay on screen.
        hide();
        destroyed_ = true;
    }

private:
    // Held by reference, so the network has to outlive the banner.
    LocalAdNetwork& net_;
    std::string unit_;
    bool destroyed_ = false;
};

class LocalInterstitial : public InterstitialAd, public std::enable_shared_from_this<LocalInterstitial> {
public:
    LocalInterstitial(LocalAdNetwork& net, std::string unit) : net_(net), unit_(std::move(unit)) {}

    void load(const AdRequest& request) override {
        if (destroyed_) return;
        net_.requests.push_back({"interstitial", unit_, request});
        bool ok = net_.fill;
        std::string msg = net_.failMessage;
        std::weak_ptr<LocalInterstitial> self = weak_from_this();
        net_.host().post([self, ok, msg] {
            auto a = self.lock();
            if (!a || a->destroyed_) return;
            // Set on delivery, not in load(): until then isLoaded() keeps its earlier answer, and
            // a failed load also clears an ad that was ready before.
            a->loaded_ = ok;
            if (ok)
                a->onAdLoaded.raise();
            else
                a->onAdFailedToLoad.raise(msg);
        });
    }
    bool isLoaded() const override { return loaded_ && !destroyed_; }
    void show() override {
        if (!isLoaded()) return;
        loaded_ = false;  // an interstitial is shown once
        ++net_.interstitialShows;
        std::weak_ptr<LocalInterstitial> self = weak_from_this();
        // Queued before the closing report, so listeners hear of the opening first even when both
        // go out in the same frame.
        net_.host().post([self] {
            if (auto a = self.lock()) a->onAdOpening.raise();
        });
        auto closed = [self](bool) {
            if (auto a = self.lock()) a->onAdClosed.raise();
        };
        // Only whether watchToEnd is set matters here, not its value: an interstitial pays
        // nothing, so it closes the same way watched or skipped.
        if (net_.watchToEnd)
            net_.host().post([closed] { closed(true); });
        else
            net_.host().showOverlay(AdServiceHost::AD_KEY, net_.host().overlaySeconds, closed);
    }
    // The game replaces an interstitial right after showing it: the showing goes on, but
    // nothing more is reported for a destroyed one.
    void destroy() override {
        if (destroyed_) return;
        destroyed_ = true;
        ++net_.interstitialsDestroyed;
    }

private:
    LocalAdNetwork& net_;
    std::string unit_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

class LocalRewardedVideo : public RewardBasedVideoAd {
public:
    explicit LocalRewardedVideo(LocalAdNetwork& net) : net_(net) {}
    // Queued reports and the overlay's end hold a plain pointer to this object. They share alive_
    // with it and check it first, so a report delivered after destruction touches nothing else.
    ~LocalRewardedVideo() override { *alive_ = false; }

    void load(const AdRequest& request, const std::string& adUnitId) override {
        net_.requests.push_back({"rewardedVideo", adUnitId, request});
        bool ok = net_.fill;
        std::string msg = net_.failMessage;
        auto alive = alive_;
        net_.host().post([this, alive, ok, msg] {
            if (!*alive) return;
            loaded_ = ok;
            if (ok)
                onAdLoaded.raise();
            else
                onAdFailedToLoad.raise(msg);
        });
    }
    bool isLoaded() const override { return loaded_; }
    void show() override {
        if (!loaded_) return;
        loaded_ = false;  // a new one must be loaded for the next showing
        ++net_.rewardedShows;
        auto alive = alive_;
        net_.host().post([this, alive] {
            if (!*alive) return;
            onAdOpening.raise();
            onAdStarted.raise();
        });
        // Copied at the showing, so a later change of the network's reward does not affect a video
        // already running.
        AdReward reward = net_.reward;
        auto end = [this, alive, reward](bool watched) {
            if (!*alive) return;
            // The reward is reported before the closing; a video that was not watched to the end
            // gives the closing alone.
            if (watched) onAdRewarded.raise(reward);
            onAdClosed.raise();
        };
        // When set, the value decides without an overlay: true rewards and closes, false only
        // closes. When unset, the overlay's countdown or its skip decides.
        if (net_.watchToEnd) {
            bool watched = *net_.watchToEnd;
            net_.host().post([end, watched] { end(watched); });
        } else {
            net_.host().showOverlay(AdServiceHost::REWARDED_VIDEO_KEY, net_.host().overlaySeconds, end);
        }
    }

private:
    LocalAdNetwork& net_;
    bool loaded_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// ---- The ad network stand-in ----

void LocalAdNetwork::initialize(const std::string& id) {
    ++initializeCount;
    appId = id;
}

std::shared_ptr<BannerAd> LocalAdNetwork::createBanner(const std::string& adUnitId, AdSize, AdPosition) {
    ++bannersCreated;
    return std::make_shared<LocalBanner>(*this, adUnitId);
}

std::shared_ptr<InterstitialAd> LocalAdNetwork::createInterstitial(const std::string& adUnitId) {
    ++interstitialsCreated;
    return std::make_shared<LocalInterstitial>(*this, adUnitId);
}

RewardBasedVideoAd& LocalAdNetwork::rewardBasedVideo() {
    // Made at the first request and then shared: later calls give the same object, so listeners
    // added to it stay in place.
    if (!rewarded_) rewarded_ = std::make_unique<LocalRewardedVideo>(*this);
    return *rewarded_;
}

// ---- The video service stand-in ----

bool LocalVideoAdService::isReady(const std::string& placement) {
    auto it = ready_.find(placement);
    // A placement without an entry counts as ready; only one entered as false is refused.
    return it == ready_.end() || it->second;
}

void LocalVideoAdService::show(const std::string& placement) {
    show(placement, nullptr);
}

void LocalVideoAdService::show(const std::string& placement, std::function<void(ShowResult)> onResult) {
    // The callback may be empty, as it is when show() is called with a placement alone.
    auto report = [onResult](ShowResult r) {
        if (onResult) onResult(r);
    };
    if (!isReady(placement)) {
        host_.post([report] { report(ShowResult::Failed); });
        return;
    }
    // Noted only past the readiness check, so a refused placement does not appear in the list.
    shown.push_back(placement);
    if (forcedResult) {
        ShowResult r = *forcedResult;
        host_.post([report, r] { report(r); });
        return;
    }
    host_.showOverlay(
        placement == "rewardedVideo" ? AdServiceHost::REWARDED_VIDEO_KEY : AdServiceHost::AD_KEY,
        host_.overlaySeconds,
        [report](bool finished) { report(finished ? ShowResult::Finished : ShowResult::Skipped); });
}

// ---- The host ----

Ref<AdServiceHost> AdServiceHost::current_;

LUMA_REGISTER(AdServiceHost) {
    b.data("overlaySeconds", &AdServiceHost::overlaySeconds);
    b.state("left", &AdServiceHost::left_);
    b.op("skip", &AdServiceHost::skip);
    b.resetStatics([] { AdServiceHost::current_ = nullptr; });
}

AdServiceHost::AdServiceHost()
    : localNetwork_(std::make_shared<LocalAdNetwork>(*this)),
      localVideo_(std::make_shared<LocalVideoAdService>(*this)) {
    network_ = localNetwork_;
    video_ = localVideo_;
}

AdServiceHost::~AdServiceHost() = default;

AdServiceHost& AdServiceHost::of(Engine& engine) {
    // A host is reused only while it still has a node in this very engine; otherwise a new one is
    // made and takes its place in current_.
    if (AdServiceHost* h = current_.get(); h && h->node() && h->node()->engine() == &engine) return *h;
    SceneNode* n = engine.createNode("AdServices");
    engine.keepAcrossLoads(n);
    auto* h = n->addComponent<AdServiceHost>();
    current_ = h;
    return *h;
}

void AdServiceHost::post(std::function<void()> report) {
    queue_.push_back(std::move(report));
}

void AdServiceHost::update() {
    // Reports queued while delivering (a listener asking for a new ad) wait for the next frame.
    auto batch = std::move(queue_);
    // Leaves the queue empty for what the listeners add, so that no report is delivered twice.
    queue_.clear();
    for (auto& r : batch) engine().guarded("ad service report", r);

    // A filled overlayEnd_ is the sign that an overlay is running. Reports were delivered first,
    // so an overlay opened by one of them already loses this frame's time.
    if (!overlayEnd_) return;
    left_ -= engine().deltaTime();
    if (left_ <= 0) {
        endOverlay(true);
        return;
    }
    // Rounded up, so 4.2 seconds left reads 5 and 0.3 reads 1; 0 is not shown, because the overlay
    // ends first.
    if (TextLabel* c = countdown_.get()) c->setText(std::to_string(static_cast<int>(std::ceil(left_))));
}

void AdServiceHost::skip() {
    if (overlayEnd_) endOverlay(false);
}

void AdServiceHost::showOverlay(const std::string& titleKey, float seconds, std::function<void(bool)> onEnd) {
    // The older overlay ends as not watched before the new one is built: buildOverlay() overwrites
    // overlay_ and countdown_, and ending it afterwards would destroy the new overlay instead.
    if (overlayEnd_) endOverlay(false);
    if (!buildOverlay(titleKey)) {
        // Without an overlay the caller still gets its answer, through the queue as usual: a
        // rewarded video closes unpaid, and the video service reports Skipped.
        post([end = std::move(onEnd)] {
            if (end) end(false);
        });
        return;
    }
    left_ = seconds;
    overlayEnd_ = std::move(onEnd);
    if (TextLabel* c = countdown_.get()) c->setText(std::to_string(static_cast<int>(std::ceil(left_))));
}

void AdServiceHost::endOverlay(bool finished) {
    auto end = std::move(overlayEnd_);
    // A moved-from function may still test as filled, so it is cleared explicitly; otherwise
    // update() and skip() could take the overlay as still running.
    overlayEnd_ = nullptr;
    if (SceneNode* o = overlay_.get()) o->destroy();
    overlay_ = nullptr;
    countdown_ = nullptr;
    if (end) post([end, finished] { end(finished); });
}

namespace {
// Walks the whole tree and uses each label's template text as the key for its caption; empty
// labels are left alone.
void translateLabels(SceneNode& n, const AdServiceHost& host) {
    if (TextLabel* l = n.getComponent<TextLabel>(); l && !l->text.empty())
        l->setText(host.captionOf(l->text));
    for (size_t i = 0; i < n.childCount(); ++i) translateLabels(*n.child(i), host);
}
}  // namespace

// A new root each time, so it is drawn above whatever the scene holds now; kept across
// scene loads like the host.
SceneNode* AdServiceHost::place(const char* resource) {
    Engine& e = engine();
    SceneNode* tpl = e.templates().load(resource);
    if (!tpl) {
        e.log().error(std::string("the ad stand-in has no template ") + resource);
        return nullptr;
    }
    SceneNode* n = e.instantiate(*tpl);
    n->setName(tpl->name());
    e.keepAcrossLoads(n);
    translateLabels(*n, *this);
    return n;
}

// The overlay blocks input to the game underneath while it shows.
bool AdServiceHost::buildOverlay(const std::string& titleKey) {
    SceneNode* o = place(OVERLAY_TEMPLATE);
    if (!o) return false;
    // The parts are found by their names in the template, and each may be absent: without a
    // countdown label the time still runs, unseen. The title is set after place() has translated
    // the labels, so its caption is not looked up a second time.
    if (SceneNode* t = o->findChild("Title"))
        if (auto* tl = t->getComponent<TextLabel>()) tl->setText(captionOf(titleKey));
    // The click is bound by text, which must match the operation name registered for this class
    // above.
    if (SceneNode* s = o->findChild("Skip"))
        if (auto* sb = s->getComponent<Button>()) sb->onClick.add(node(), "AdServiceHost.skip");
    SceneNode* c = o->findChild("Countdown");
    overlay_ = o;
    countdown_ = c ? c->getComponent<TextLabel>() : nullptr;
    return true;
}

void AdServiceHost::setBannerVisible(bool visible) {
    // The old strip goes first in either case, so showing twice leaves one strip and hiding twice
    // does no harm.
    if (SceneNode* b = banner_.get()) {
        b->destroy();
        banner_ = nullptr;
    }
    if (visible) banner_ = place(BANNER_TEMPLATE);
}

}  // namespace luma
