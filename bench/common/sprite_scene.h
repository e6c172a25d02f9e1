#pragma once

// 1,000 moving sprite layers (64x64 soft discs with alpha) under one
// container at 1280x720, shared by the layer-tree and OpenGL sprite
// benchmarks. The sprites take `images` pictures in turn; with hover
// handlers each counts its rollover and rollout in `events`, so that the
// event pass hit-tests every one.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/layer/layer.h"
#include "graphics/layer/vantrel_layer.h"

namespace bench {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSprites = 1000;
constexpr int kSpriteSize = 64;

// A soft disc: opaque centre, transparent corners, a blended rim.
inline void paintSprite(vantrel::ISurface& s, uint32_t colour) {
    s.Lock();
    for (int y = 0; y < kSpriteSize; ++y) {
        uint8_t* row = s.GetLine(y);
        for (int x = 0; x < kSpriteSize; ++x) {
            const double dx = x - 31.5, dy = y - 31.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            const int a = d < 24 ? 255 : d < 32 ? int(255 * (32 - d) / 8) : 0;
            const uint32_t v = (colour & 0xFFFFFF) | uint32_t(a) << 24;
            std::memcpy(row + 4 * x, &v, 4);
        }
    }
    s.Unlock();
}

struct SpriteScene {
    std::shared_ptr<vantrel::CVantrelLayer> root = std::make_shared<vantrel::CVantrelLayer>();
    std::vector<vantrel::VantrelLayerPtr> sprites;
    std::vector<int> x0, y0, vx, vy;
    int frame = 0;
    int events = 0;

    SpriteScene(vantrel::ILayerFactory& layers, vantrel::ISurfaceFactory& surfaces, int images,
                bool hoverHandlers) {
        using namespace vantrel;
        std::mt19937 rng(7);
        std::vector<SurfacePtr> pictures;
        for (int i = 0; i < images; ++i) {
            SurfacePtr s = surfaces.Create();
            s->Init(kSpriteSize, kSpriteSize, ISurface::PIXEL_32, 0);
            paintSprite(*s, rng());
            pictures.push_back(s);
        }
        for (int i = 0; i < kSprites; ++i) {
            LayerPtr layer = layers.Create();
            layer->SetImage(pictures[i % pictures.size()]);
            if (hoverHandlers) {
                layer->SetEventHandler(ILayer::EVENT_ROLLOVER, [this] { ++events; });
                layer->SetEventHandler(ILayer::EVENT_ROLLOUT, [this] { ++events; });
            }
            auto node = std::make_shared<CVantrelLayer>(layer, nullptr);
            char name[16];
            std::snprintf(name, sizeof name, "s%04d", i);
            root->Set(std::string("sprites.") + name, node);
            sprites.push_back(node);
            x0.push_back(int(rng() % kWidth) - kSpriteSize / 2);
            y0.push_back(int(rng() % kHeight) - kSpriteSize / 2);
            vx.push_back(int(rng() % 7) - 3);
            vy.push_back(int(rng() % 7) - 3);
        }
        root->Commit();
    }

    // Every sprite one step further, wrapping round the screen's edges.
    void move() {
        ++frame;
        for (int i = 0; i < kSprites; ++i) {
            sprites[i]->SetLeft(wrap(x0[i] + vx[i] * frame, kWidth));
            sprites[i]->SetTop(wrap(y0[i] + vy[i] * frame, kHeight));
        }
    }
    static int wrap(int v, int range) {
        const int span = range + kSpriteSize;
        return ((v + kSpriteSize) % span + span) % span - kSpriteSize;
    }
};

}  // namespace bench
