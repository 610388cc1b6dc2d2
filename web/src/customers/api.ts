import { apiList, apiObject, pathPart } from '../api/client';
import type { Customer, CustomerAnswer, NewCustomerBody, OrderCustomerBody } from '../api/contract/customers';
import type { DeliveryPayment, DeliveryPaymentBody, DeliveryPerson, OrderDeliveryPersonBody } from '../api/contract/delivery';
import type { PriceType } from '../api/contract/menu';
import type { DeliveryPlatform, Order } from '../api/contract/orders';
import { writeOrRecheck } from '../api/lostAnswer';
import { loadMenu } from '../menu/api';

/** The customer book's address; typed text travels as one query value, whatever it holds. */
export function customersPath(search: string): string {
  return search === '' ? '/api/v1/customers' : `/api/v1/customers?${new URLSearchParams({ search })}`;
}

export const findCustomers = (search: string) => apiList<Customer>(customersPath(search));

export const saveCustomer = (body: NewCustomerBody) => apiObject<CustomerAnswer>('POST', '/api/v1/customers', body);

export const loadDeliveryPersons = () => apiList<DeliveryPerson>('/api/v1/delivery-persons');

export const loadPlatforms = () => apiList<DeliveryPlatform>('/api/v1/delivery-platforms');

/** The menu's active rates, offered as customer types. */
export const loadActiveRates = async (): Promise<PriceType[]> => ((await loadMenu()).priceTypes ?? []).filter((p) => p.isActive);

const orderPath = (order: Order) => `/api/v1/orders/${pathPart(order.id)}`;

export const setOrderCustomer = (order: Order, customerId: string | null) =>
  apiObject<Order>('POST', `${orderPath(order)}/customer`, { expectedVersion: order.version, customerId } satisfies OrderCustomerBody);

/** After a lost answer the order says whether the person stands on it. */
export const setDeliveryPerson = (order: Order, deliveryPersonId: string | null) =>
  writeOrRecheck(
    () => apiObject<Order>('POST', `${orderPath(order)}/delivery-person`, { expectedVersion: order.version, deliveryPersonId } satisfies OrderDeliveryPersonBody),
    async () => {
      const now = await apiObject<Order>('GET', orderPath(order));
      return (now.deliveryPersonId ?? null) === deliveryPersonId ? now : null;
    },
  );

export const setDeliveryPayment = (order: Order, deliveryPayment: DeliveryPayment) =>
  apiObject<Order>('POST', `${orderPath(order)}/delivery-payment`, { expectedVersion: order.version, deliveryPayment } satisfies DeliveryPaymentBody);
