import type { Minor } from './common';

/** A saved customer of the restaurant's customer book. */
export interface Customer {
  id: string;
  name: string;
  phone: string | null;
  /** Delivery address; other screens copy it into a new order. */
  address: string | null;
  creditEnabled: boolean;
  /** Null: no limit. */
  creditLimitMinor: Minor | null;
  /** What the customer owes now. */
  balanceMinor: Minor;
  orderCount: number;
  email?: string | null;
  notes?: string | null;
  birthday?: string | null;
  anniversary?: string | null;
  /** The customer's rate (price type); null for standard prices. */
  priceTypeId?: string | null;
}

/** POST /api/v1/customers and GET /api/v1/customers/{id} answer one customer in `customer`. */
export interface CustomerAnswer {
  customer: Customer;
}

/** POST /api/v1/customers. Credit members only from a user with customers.credit. */
export interface NewCustomerBody {
  name: string;
  phone: string;
  email?: string;
  address?: string;
  notes?: string;
  /** YYYY-MM-DD, or MM-DD when the year is not known. */
  birthday?: string;
  anniversary?: string;
  /** Empty for standard prices. */
  priceTypeId?: string;
  creditEnabled?: boolean;
  creditLimitMinor?: Minor;
  noCreditLimit?: boolean;
}

/** POST /api/v1/orders/{id}/customer; answers the order. */
export interface OrderCustomerBody {
  expectedVersion: number;
  /** Null removes the saved customer. */
  customerId: string | null;
}
