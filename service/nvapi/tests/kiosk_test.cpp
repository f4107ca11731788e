// The kiosk requests and the site list, each on a side session of its own.
#include "ServiceFixture.h"

#include <cstring>

namespace {

using namespace nvtest;

// GoogleTest builds a new fixture for each test, so scripted replies don't carry over. The base's
// default mode applies, which is TLS.
class Kiosk : public ServiceTest {};

TEST_F(Kiosk, OrderListJoinsTheIds) {
    Reply("com.api.kiosk.GetOrder", Line("0/count:3") + Line("0/id:A1") + Line("0/id:B2") + Line("0/id:C3"));
    int count = -1;
    HGLOBAL orders = nullptr;
    ASSERT_EQ(NvKioskGetOrder("kiosk 1", "c&d", &count, &orders), NV_OK);
    EXPECT_EQ(count, 3);
    ASSERT_NE(orders, nullptr);
    // The block is sized by the announced count, 260 bytes for each order, not by the length of
    // the joined text.
    EXPECT_EQ(GlobalSize(orders), 3u * 260u);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(orders)), "A1;B2;C3");
    GlobalUnlock(orders);
    GlobalFree(orders);
    auto r = RequestsTo("com.api.kiosk.GetOrder");
    ASSERT_EQ(r.size(), 1u);
    // Unencoded, the "&" in "c&d" would end the code value and start another parameter.
    EXPECT_EQ(r[0].target, "/servlet/com.api.kiosk.GetOrder?kioskid=kiosk%201&code=c%26d");
    EXPECT_EQ(r[0].header("User-Agent").value_or(""), "BrxINet");

    // No orders: the list is left alone.
    Reply("com.api.kiosk.GetOrder", Line("0/count:0"));
    // A marker value that is never dereferenced: if the call wrote the handle for an empty list,
    // the comparison below would fail.
    HGLOBAL untouched = reinterpret_cast<HGLOBAL>(0x1);
    EXPECT_EQ(NvKioskGetOrder("k", "c", &count, &untouched), NV_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(untouched, reinterpret_cast<HGLOBAL>(0x1));

    // A count past any kiosk's orders is held to a limit before the block is made.
    Reply("com.api.kiosk.GetOrder", Line("0/count:2000000000") + Line("0/id:A1"));
    ASSERT_EQ(NvKioskGetOrder("k", "c", &count, &orders), NV_OK);
    // The limit is 10000 orders, so 2,600,000 bytes are allocated instead of 2000000000 times 260.
    // The count returned is then the number of ids actually read, here 1.
    EXPECT_EQ(GlobalSize(orders), 10000u * 260u);
    EXPECT_EQ(count, 1);
    GlobalFree(orders);

    // A reply that ends early gives the ids it had.
    Reply("com.api.kiosk.GetOrder", Line("0/count:4") + Line("0/id:A1"));
    ASSERT_EQ(NvKioskGetOrder("k", "c", &count, &orders), NV_OK);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(orders)), "A1");
    GlobalUnlock(orders);
    GlobalFree(orders);
}

TEST_F(Kiosk, OrderItemsCarryNameCopiesAndPrintSize) {
    Reply("com.api.kiosk.GetOrderDetail",
          Line("0/items:2") + Line("0/9:IMG_1.jpg/copies:2/size:4x6") + Line("0/5:b.jpg/copies:1/size:wallet"));
    HGLOBAL items = nullptr;
    int count = 0;
    ASSERT_EQ(NvKioskGetOrderDetail("k", "c", "o1", &items, &count), NV_OK);
    ASSERT_EQ(count, 2);
    const auto* photos = static_cast<const NvPhoto*>(GlobalLock(items));
    EXPECT_STREQ(photos[0].name, "IMG_1.jpg");
    // NvPhoto::size holds the number of copies, from "copies:2"; the print size "4x6" goes to
    // width and height.
    EXPECT_EQ(photos[0].size, 2);
    EXPECT_EQ(photos[0].width, 4);
    EXPECT_EQ(photos[0].height, 6);
    EXPECT_STREQ(photos[1].name, "b.jpg");
    // "wallet" isn't a pair of numbers, so both dimensions are zero and the call still succeeds.
    EXPECT_EQ(photos[1].width, 0);
    EXPECT_EQ(photos[1].height, 0);
    GlobalUnlock(items);
    GlobalFree(items);

    // A name declared longer than its line and field stays inside both.
    Reply("com.api.kiosk.GetOrderDetail", Line("0/items:1") + Line("0/4000:" + std::string(300, 'n')));
    ASSERT_EQ(NvKioskGetOrderDetail("k", "c", "o1", &items, &count), NV_OK);
    photos = static_cast<const NvPhoto*>(GlobalLock(items));
    // 4000 is declared and 300 characters are sent, but 255 are kept.
    EXPECT_EQ(std::strlen(photos[0].name), 255u);
    GlobalUnlock(items);
    GlobalFree(items);
}

TEST_F(Kiosk, StatusRequestsAndTheirErrors) {
    Reply("com.api.kiosk.GetOrderStatus", Line("0/state:printed"));
    // Eight bytes hold "printed" and its terminator exactly; a longer state loses its end and the
    // call still returns NV_OK.
    char text[8];
    ASSERT_EQ(NvKioskGetOrderStatus("k", "c", "o1", text, sizeof text), NV_OK);
    EXPECT_STREQ(text, "printed");
    Reply("com.api.kiosk.GetOrderStatus", Line("0/state:waiting for paper"));
    ASSERT_EQ(NvKioskGetOrderStatus("k", "c", "o1", text, sizeof text), NV_OK);
    EXPECT_STREQ(text, "waiting");  // cut to the caller's buffer
    // A reply without a colon isn't an error: the text is emptied, so the "waiting" of the call
    // before doesn't remain.
    Reply("com.api.kiosk.GetOrderStatus", Line("0/nocolon"));
    ASSERT_EQ(NvKioskGetOrderStatus("k", "c", "o1", text, sizeof text), NV_OK);
    EXPECT_STREQ(text, "");

    Reply("com.api.kiosk.UpdateOrderStatus", Line("0"));
    EXPECT_EQ(NvKioskUpdateOrderStatus("k", "c", "o1", "done"), NV_OK);
    EXPECT_EQ(RequestsTo("com.api.kiosk.UpdateOrderStatus").back().target,
              "/servlet/com.api.kiosk.UpdateOrderStatus?kioskid=k&code=c&orderid=o1&status=done");
    // Status 1 is reported as a refusal, while the unexpected status 3 and an empty body both
    // count as a bad reply.
    Reply("com.api.kiosk.UpdateOrderStatus", Line("1"));
    EXPECT_EQ(NvKioskUpdateOrderStatus("k", "c", "o1", "done"), NV_ERR_REFUSED);
    Reply("com.api.kiosk.UpdateOrderStatus", Line("3"));
    EXPECT_EQ(NvKioskUpdateOrderStatus("k", "c", "o1", "done"), NV_ERR_REPLY);
    Reply("com.api.kiosk.UpdateOrderStatus", "");
    EXPECT_EQ(NvKioskUpdateOrderStatus("k", "c", "o1", "done"), NV_ERR_REPLY);

    int count;
    HGLOBAL orders;
    EXPECT_EQ(NvKioskGetOrder(nullptr, "c", &count, &orders), NV_ERR_ARGUMENT);
    EXPECT_EQ(NvKioskGetOrderStatus("k", "c", "o", text, 0), NV_ERR_ARGUMENT);
    EXPECT_EQ(NvKioskUpdateOrderStatus("k", "c", "o", nullptr), NV_ERR_ARGUMENT);
    // No kiosk host configured: nothing to open.
    Setting("KioskHost", "");
    // The unchanged request count shows that the call fails before it sends anything.
    const auto before = server.requests().size();
    EXPECT_EQ(NvKioskUpdateOrderStatus("k", "c", "o1", "done"), NV_ERR_ARGUMENT);
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(Kiosk, SiteListAnswersTheAnnouncedCount) {
    Reply("/api/BrxwareSiteList.asp", Line("0/1:3") + Line("0/5:Alpha/17:www.alpha.invalid") +
                                          Line("0/4:Beta/16:www.beta.invalid"));
    NvSite sites[4] = {};
    // The result is the announced 3 although two site lines follow; the third entry keeps its
    // zeroes. A caller can't take the result as the number of filled entries.
    EXPECT_EQ(NvGetWebSite(sites, 4), 3);
    EXPECT_STREQ(sites[0].field1, "Alpha");
    EXPECT_STREQ(sites[0].field2, "www.alpha.invalid");
    EXPECT_STREQ(sites[1].field1, "Beta");
    EXPECT_STREQ(sites[2].field1, "");

    NvSite one[1] = {};
    EXPECT_EQ(NvGetWebSite(one, 1), 3);  // the capacity bounds what is filled
    EXPECT_STREQ(one[0].field1, "Alpha");

    Reply("/api/BrxwareSiteList.asp", Line("2/1:3"));
    EXPECT_EQ(NvGetWebSite(sites, 4), NV_ERR_REPLY);
    EXPECT_EQ(NvGetWebSite(nullptr, 4), NV_ERR_REPLY);
    // A blank web host is reported as a failed request, whereas the blank kiosk host above gives
    // NV_ERR_ARGUMENT.
    Setting("WebHost", "");
    EXPECT_EQ(NvGetWebSite(sites, 4), NV_ERR_REQUEST);
}

}  // namespace
