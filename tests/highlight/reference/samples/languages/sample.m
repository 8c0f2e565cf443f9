#import <Foundation/Foundation.h>

@interface Counter : NSObject
@property (nonatomic, assign) NSInteger count;
- (void)increment;
+ (instancetype)counterWithStart:(NSInteger)start;
@end

@implementation Counter
- (void)increment {
    self.count += 1;
    NSLog(@"count = %ld", (long)self.count);
}
+ (instancetype)counterWithStart:(NSInteger)start {
    Counter *c = [[Counter alloc] init];
    c.count = start;
    return c;
}
@end

int main(int argc, const char *argv[]) {
    @autoreleasepool {
        Counter *c = [Counter counterWithStart:3];
        [c increment];
        NSArray *xs = @[@1, @2, @"three"];
        NSDictionary *d = @{@"k": @YES};
        void (^block)(int) = ^(int x) { printf("%d\n", x); };
        block((int)xs.count);
    }
    return 0;
}
