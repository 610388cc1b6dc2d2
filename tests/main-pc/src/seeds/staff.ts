import { ROLE_PERMISSIONS, type Role } from '../model/permissions.ts';
import type { Restaurant, StaffRecord } from '../model/restaurant.ts';

type Person = Pick<StaffRecord, 'id' | 'username' | 'fullName' | 'roleName' | 'pin' | 'password'> & { role: Role };

/** The sign-ins every seed has (development data only). */
export const DEMO_STAFF: Person[] = [
  { id: 'u-owner', username: 'anita', fullName: 'Anita Rao', roleName: 'Owner', role: 'owner', pin: '1234', password: 'anita-pass' },
  { id: 'u-manager', username: 'vikram', fullName: 'Vikram Shah', roleName: 'Manager', role: 'manager', pin: '24680', password: 'vikram-pass' },
  { id: 'u-cashier', username: 'priya', fullName: 'Priya Nair', roleName: 'Cashier', role: 'cashier', pin: '1357', password: 'priya-pass' },
  { id: 'u-waiter', username: 'arjun', fullName: 'Arjun Das', roleName: 'Waiter', role: 'waiter', pin: '4321', password: 'arjun-pass' },
  // A kitchen user without a role name: the sign-in shows only the name.
  { id: 'u-kitchen', username: 'ravi', fullName: 'Ravi Kumar', roleName: '', role: 'kitchen', pin: '9090', password: 'ravi-pass' },
];

export function staffRecord(person: Person): StaffRecord {
  return {
    ...person,
    permissions: [...ROLE_PERMISSIONS[person.role]],
    isOwner: person.role === 'owner',
    isAdmin: person.role === 'owner' || person.role === 'manager',
    active: true,
  };
}

export function seedStaff(r: Restaurant): void {
  r.staff = DEMO_STAFF.map(staffRecord);
}
