#pragma once
// A watch, grab or registration that ends when its handle is destroyed.

#include <memory>

namespace jubrix {

class Subscription {
public:
    virtual ~Subscription() = default;
};

using SubscriptionHandle = std::unique_ptr<Subscription>;

} // namespace jubrix
