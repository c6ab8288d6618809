"""Billing depends on orders but nothing depends on billing."""
import shop.orders


def total(order: "shop.orders.Order") -> int:
    return 0
