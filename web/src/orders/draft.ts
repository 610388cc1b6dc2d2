/** The people of a free table whose order does not exist yet. */
export interface OrderDraft {
  guests: string;
  phone: string;
  name: string;
  address: string;
  note: string;
  /** Empty, or the id of a customer chosen from the book. */
  customerId: string;
}

export const newOrderDraft = (): OrderDraft => ({ guests: '2', phone: '', name: '', address: '', note: '', customerId: '' });
