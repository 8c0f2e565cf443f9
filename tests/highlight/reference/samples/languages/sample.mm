#import <Foundation/Foundation.h>
#include <vector>
#include <string>

template <typename T>
class Box {
public:
    explicit Box(T v) : value_(std::move(v)) {}
    const T& get() const noexcept { return value_; }
private:
    T value_;
};

@interface Holder : NSObject
- (std::vector<int>)numbers;
@end

@implementation Holder
- (std::vector<int>)numbers {
    std::vector<int> v{1, 2, 3};
    for (auto& x : v) x *= 2;
    return v;
}
@end

int main() {
    Box<std::string> b{"hi"};
    NSString *s = [NSString stringWithUTF8String:b.get().c_str()];
    auto lambda = [&](int n) -> int { return n + static_cast<int>(s.length); };
    return lambda(0) > 0 ? 0 : 1;
}
