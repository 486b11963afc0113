/*
 * Checks which observers a notification centre calls when something is posted. One test posts
 * under different names and senders and counts who heard it; the other adds and removes observers
 * from inside handlers while a post is being delivered. Both read their counters straight after
 * post, so delivery has to be complete when it returns.
 */
#include "Foundation/QVNotificationCenter.h"

#include <gtest/gtest.h>

TEST(NotificationCenter, MatchesByNameAndSender)
{
    QVNotificationCenter center;
    int sender = 0, other = 0;
    int named = 0, any = 0, fromSender = 0;
    center.addObserver(&named, "A", nullptr, [&](const QVNotification &) { ++named; });
    center.addObserver(&any, QString(), nullptr, [&](const QVNotification &) { ++any; });
    center.addObserver(&fromSender, "A", &sender, [&](const QVNotification &n) {
        EXPECT_EQ(n.object, &sender);
        ++fromSender;
    });
    center.post("A", &sender);
    center.post("A", &other);
    center.post("B", &sender);
    EXPECT_EQ(named, 2);
    EXPECT_EQ(any, 3);
    EXPECT_EQ(fromSender, 1);
}

TEST(NotificationCenter, ObserversRemovedDuringDeliveryAreNotCalled)
{
    QVNotificationCenter center;
    int first = 0, second = 0, third = 0;
    center.addObserver(&first, "N", nullptr, [&](const QVNotification &) {
        ++first;
        center.removeObserver(&first);   // itself
        center.removeObserver(&second);  // one still to come
    });
    center.addObserver(&second, "N", nullptr, [&](const QVNotification &) { ++second; });
    center.addObserver(&third, "N", nullptr, [&](const QVNotification &) {
        ++third;
        center.addObserver(&third, "N", nullptr, [&](const QVNotification &) { ++third; });
    });
    center.post("N");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 1);  // the one added while posting waits for the next post
    // Two handlers now stand under &third, so this post takes it from 1 to 3, and the older one
    // adds another, which makes three observers.
    center.post("N");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(third, 3);
    EXPECT_EQ(center.observerCount(), 3u);
}
