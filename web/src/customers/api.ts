import { apiList, apiObject, pathPart } from '../api/client';
import type { Customer, CustomerAnswer, NewCustomerBody, OrderCustomerBody } from '../api/contract/customers';
import type { DeliveryPayment, DeliveryPaymentBody, DeliveryPerson, OrderDeliveryPersonBody } from '../api/contract/delivery';
import type { PriceType } from '../api/contract/menu';
import type { DeliveryPlatform, Order } from '../api/contract/orders';
import { loadMenu } from '../menu/api';
import { onOrder, orderWrite } from '../orders/api';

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

/** After a lost answer: done when the order holds that customer (or none). */
export const setOrderCustomer = (order: Order, customerId: string | null) =>
  orderWrite(
    order,
    () => apiObject<Order>('POST', `${orderPath(order)}/customer`, { expectedVersion: order.version, customerId } satisfies OrderCustomerBody),
    (now) => (now.customerId ?? null) === customerId,
    onOrder(customerId === null ? 'the customer may have been taken off' : 'the customer may have been put on the order', order),
  );

/** After a lost answer: done when the person stands on the order. */
export const setDeliveryPerson = (order: Order, deliveryPersonId: string | null) =>
  orderWrite(
    order,
    () => apiObject<Order>('POST', `${orderPath(order)}/delivery-person`, { expectedVersion: order.version, deliveryPersonId } satisfies OrderDeliveryPersonBody),
    (now) => (now.deliveryPersonId ?? null) === deliveryPersonId,
    onOrder('the delivery person may have been changed', order),
  );

/** After a lost answer: done when the order is paid that way. */
export const setDeliveryPayment = (order: Order, deliveryPayment: DeliveryPayment) =>
  orderWrite(
    order,
    () => apiObject<Order>('POST', `${orderPath(order)}/delivery-payment`, { expectedVersion: order.version, deliveryPayment } satisfies DeliveryPaymentBody),
    (now) => now.deliveryPayment === deliveryPayment,
    onOrder('how the delivery is paid may have been changed', order),
  );
