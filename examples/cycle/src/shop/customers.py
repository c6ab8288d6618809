"""Customers list their orders: this import closes a cycle."""
from shop import orders


class Customer:
    def orders(self) -> list["orders.Order"]:
        return []
